#!/usr/bin/env python3
"""Writes abnt-rounding.tsv: decimal texts below 10,000 with 1 to 4 decimals and their
half-even rounding to fewer decimals, computed with Python's decimal module."""
import random
from decimal import Decimal, ROUND_HALF_EVEN

random.seed(20261229)
rows = set()
while len(rows) < 4000:
    k = random.randint(1, 4)
    d = random.randint(0, k - 1)
    n = random.randrange(0, 10000 * 10 ** k)
    step = 10 ** (k - d)
    kind = random.random()
    if kind < 0.5:  # an exact half
        n = n // step * step + step // 2
    elif kind < 0.7:  # one unit of the last decimal above or below a half
        n = n // step * step + step // 2 + random.choice((-1, 1))
    n = max(0, min(n, 10000 * 10 ** k - 1))
    sign = random.choice(("", "-"))
    text = "%s%d.%0*d" % (sign, n // 10 ** k, k, n % 10 ** k)
    rows.add((text, d))

with open("abnt-rounding.tsv", "w") as f:
    f.write("# value\tdecimals\thalf-even\n")
    for text, d in sorted(rows, key=lambda r: (Decimal(r[0]), r[1])):
        q = Decimal(text).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN)
        f.write("%s\t%d\t%s\n" % (text, d, q))
