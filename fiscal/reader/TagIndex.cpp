#include "fiscal/reader/TagIndex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// By table: these run for every character of every tag name.
constexpr auto kUpper = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
    return t;
}();
constexpr auto kClosing = [] {
    std::array<bool, 256> t{};
    t['>'] = t[' '] = t[':'] = true;
    return t;
}();

bool isClosing(char c) { return kClosing[uint8_t(c)]; }

// Names are short: a loop costs less than a call.
bool sameBytes(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

std::atomic<uint64_t> nextSerial{1};


// A quarter full at most: a look-up mostly takes one probe.
size_t slotsFor(size_t n) {
    size_t count = 64;
    while (count < n * 4) count *= 2;
    return count;
}

}  // namespace

qsizetype TagIndex::tokenOf(QByteArrayView name) {
    qsizetype token = 0;
    while (token < name.size() && !isClosing(name[token])) ++token;
    return token;
}

TagIndex::TagIndex(const QByteArray& text) : source_(text), serial_(nextSerial++) {
    const char* t = source_.constData();
    const qsizetype size = source_.size();
    // Every tag, in order: where it is and which list it goes to. The lists are filled from
    // this afterwards, each in one piece.
    struct Tag {
        uint32_t position;
        int32_t list;
    };
    std::vector<Tag> tags;
    tags.reserve(size_t(size / 8 + 16));
    nameSlots_.assign(64, -1);
    auto nameFor = [&](const char* name, uint32_t length, uint32_t hash, uint64_t head) -> Name& {
        size_t mask = nameSlots_.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const int32_t k = nameSlots_[s];
            if (k < 0) {
                if (names_.size() * 4 >= nameSlots_.size()) {
                    // Grow, then look again.
                    std::vector<int32_t> table(nameSlots_.size() * 2, -1);
                    const size_t m = table.size() - 1;
                    for (size_t i = 0; i < names_.size(); ++i) {
                        size_t j = names_[i].hash & m;
                        while (table[j] >= 0) j = (j + 1) & m;
                        table[j] = int32_t(i);
                    }
                    nameSlots_.swap(table);
                    mask = nameSlots_.size() - 1;
                    s = hash & mask;
                    while (nameSlots_[s] >= 0) s = (s + 1) & mask;
                }
                nameSlots_[s] = int32_t(names_.size());
                names_.push_back(Name{head, hash, uint32_t(name - t), length, {-1, -1, -1, -1, -1, -1}});
                return names_.back();
            }
            Name& n = names_[size_t(k)];
            if (n.head == head && n.hash == hash && n.length == length &&
                (length <= 8 || sameBytes(t + n.at + 8, name + 8, length - 8)))
                return n;
        }
    };
    struct Short {
        uint64_t head;
        uint32_t length;
        int32_t name;
    };
    std::array<Short, 256> shorts;
    shorts.fill(Short{0, 0, -1});
    auto add = [&](qsizetype at, qsizetype k) __attribute__((always_inline)) {
        // k: where the name's closing character is, or -1 when still to be found.
        const bool end = at + 1 < size && t[at + 1] == '/';
        const qsizetype start = at + (end ? 2 : 1);
        if (k < start) {
            k = start;
            const qsizetype stop = std::min(size, start + MaxName + 1);
            while (k < stop && !isClosing(t[k])) ++k;
        }
        // Longer than any name asked for, or running into the end: nothing can match it.
        if (k - start > MaxName || k >= size) return;
        const uint32_t length = uint32_t(k - start);
        // A name of up to eight characters is its first word and its length: found in a small
        // table by those alone; the hash only when it is new.
        uint64_t head = 0;
        if (length > 0 && start + 8 <= size) {
            std::memcpy(&head, t + start, 8);
            if (length < 8) head &= ~uint64_t(0) >> (64 - 8 * length);
        } else {
            for (uint32_t j = 0; j < length && j < 8; ++j) head |= uint64_t(uint8_t(t[start + j])) << (8 * j);
        }
        int32_t found = -1;
        Short* slot = nullptr;
        if (length <= 8) {
            slot = &shorts[((head ^ length) * 0x9E3779B97F4A7C15ull) >> 56];
            if (slot->name >= 0 && slot->head == head && slot->length == length) found = slot->name;
        }
        if (found < 0) {
            uint64_t h = 0;
            for (uint32_t off = 0; off < length; off += 8) {
                uint64_t w = 0;
                const uint32_t rest = length - off;
                if (off == 0) {
                    w = head;
                } else if (start + off + 8 <= size) {
                    std::memcpy(&w, t + start + off, 8);
                    if (rest < 8) w &= ~uint64_t(0) >> (64 - 8 * rest);
                } else {
                    for (uint32_t j = 0; j < rest && j < 8; ++j) w |= uint64_t(uint8_t(t[start + off + j])) << (8 * j);
                }
                h = mixWord(h, w);
            }
            found = int32_t(&nameFor(t + start, length, finish(h, length), head) - names_.data());
            if (slot) *slot = Short{head, length, found};
        }
        const int32_t last = found;
        int32_t& list = names_[size_t(last)].forms[formOf(end, t[k])];
        if (list < 0) {
            list = int32_t(lists_.size());
            lists_.push_back(List{});
        }
        ++lists_[size_t(list)].size;
        tags.push_back(Tag{uint32_t(at), list});
    };
    qsizetype base = 0;
#if defined(__SSE2__)
    // Sixty-four characters at a time: where the tags start and where names may end, as bits.
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), blank = _mm_set1_epi8(' '),
                  colon = _mm_set1_epi8(':');
    for (; base + 64 <= size; base += 64) {
        uint64_t starts = 0, closings = 0;
        for (int j = 0; j < 4; ++j) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base + 16 * j));
            starts |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)))) << (16 * j);
            const __m128i c = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, blank)),
                                           _mm_cmpeq_epi8(v, colon));
            closings |= uint64_t(uint32_t(_mm_movemask_epi8(c))) << (16 * j);
        }
        for (; starts; starts &= starts - 1) {
            const int b = __builtin_ctzll(starts);
            // The first closing character after the "<" inside the block, if there is one:
            // it ends the name unless a "/" right after the "<" makes it an end tag, which only
            // moves the name's start past the "/", never past a closing character.
            const uint64_t after = b == 63 ? 0 : closings >> (b + 1);
            add(base + b, after ? base + b + 1 + __builtin_ctzll(after) : -1);
        }
    }
#endif
    for (qsizetype i = base; i < size; ++i)
        if (t[i] == '<') add(i, -1);

    uint32_t begin = 0;
    for (List& l : lists_) {
        l.begin = begin;
        begin += l.size;
        l.size = 0;
    }
    positions_.resize(tags.size());
    for (const Tag& tag : tags) {
        List& l = lists_[size_t(tag.list)];
        positions_[l.begin + l.size++] = tag.position;
    }
    buildUpper();
}

void TagIndex::buildUpper() {
    // The names in upper case, from the names as written: one per spelling, not per tag.
    upperSlots_.assign(slotsFor(names_.size()), -1);
    const size_t mask = upperSlots_.size() - 1;
    const char* t = source_.constData();
    for (const Name& n : names_) {
        if (n.forms[0] < 0 && n.forms[3] < 0) continue;
        const uint32_t hash = hashOfUpper(t + n.at, n.length);
        size_t s = hash & mask;
        int32_t found = -1;
        for (; upperSlots_[s] >= 0; s = (s + 1) & mask) {
            const UpperName& u = upper_[size_t(upperSlots_[s])];
            if (u.hash != hash || u.length != n.length) continue;
            bool same = true;
            for (uint32_t k = 0; same && k < n.length; ++k) same = kUpper[uint8_t(t[u.at + k])] == kUpper[uint8_t(t[n.at + k])];
            if (same) {
                found = upperSlots_[s];
                break;
            }
        }
        if (found < 0) {
            upperSlots_[s] = int32_t(upper_.size());
            upper_.push_back(UpperName{hash, n.at, n.length, {n.forms[0], n.forms[3]}});
            continue;
        }
        UpperName& u = upper_[size_t(found)];
        for (int f = 0; f < 2; ++f) {
            const int32_t other = n.forms[f * 3];
            if (other < 0) continue;
            if (u.forms[f] < 0) {
                u.forms[f] = other;
                continue;
            }
            // Two spellings of one name: a list of their own, merged once.
            const List a = lists_[size_t(u.forms[f])], b = lists_[size_t(other)];
            List merged{uint32_t(positions_.size()), a.size + b.size, 0};
            positions_.resize(positions_.size() + merged.size);
            std::merge(positions_.begin() + a.begin, positions_.begin() + a.begin + a.size,
                       positions_.begin() + b.begin, positions_.begin() + b.begin + b.size,
                       positions_.begin() + merged.begin);
            u.forms[f] = int32_t(lists_.size());
            lists_.push_back(merged);
        }
    }
}

const TagIndex::Name* TagIndex::name(QByteArrayView token, uint32_t hash) const {
    const size_t mask = nameSlots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const int32_t k = nameSlots_[s];
        if (k < 0) return nullptr;
        const Name& n = names_[size_t(k)];
        if (n.hash == hash && n.length == uint32_t(token.size()) &&
            sameBytes(source_.constData() + n.at, token.data(), size_t(token.size())))
            return &n;
    }
}

const TagIndex::UpperName* TagIndex::upperName(QByteArrayView upper, uint32_t hash) const {
    const size_t mask = upperSlots_.size() - 1;
    const char* t = source_.constData();
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const int32_t k = upperSlots_[s];
        if (k < 0) return nullptr;
        const UpperName& u = upper_[size_t(k)];
        if (u.hash != hash || u.length != uint32_t(upper.size())) continue;
        bool same = true;
        for (uint32_t i = 0; same && i < u.length; ++i) same = kUpper[uint8_t(t[u.at + i])] == kUpper[uint8_t(upper[i])];
        if (same) return &u;
    }
}

uint32_t TagIndex::gallop(const List& list, qsizetype lo) const {
    const uint32_t* p = positions_.data() + list.begin;
    const uint32_t n = list.size;
    // From where the last look-up ended, in steps that double: a loop's look-ups go forward a
    // little each time, and a jump costs the logarithm of its length.
    uint32_t c = std::min(list.cursor, n - 1);
    uint32_t below, above;  // p[below] < lo <= p[above] (above may be n)
    if (qsizetype(p[c]) < lo) {
        below = c;
        uint32_t step = 1;
        above = c + 1;
        while (above < n && qsizetype(p[above]) < lo) {
            below = above;
            step *= 2;
            above = std::min(n, below + step);
        }
    } else {
        above = c;
        uint32_t step = 1;
        below = c >= 1 ? c - 1 : 0;
        while (below > 0 && qsizetype(p[below]) >= lo) {
            above = below;
            step *= 2;
            below = above > step ? above - step : 0;
        }
    }
    // p[0] < lo, so the search below always has a lower bound that is below lo.
    while (above - below > 1) {
        const uint32_t mid = below + (above - below) / 2;
        if (qsizetype(p[mid]) < lo) below = mid;
        else above = mid;
    }
    return list.cursor = above;
}

bool TagIndex::indexable(QByteArrayView name) {
    if (name.size() > MaxName || (!name.isEmpty() && name.front() == '/')) return false;
    for (char c : name)
        if (isClosing(c) || c == '<') return false;
    return true;
}

bool TagIndex::searchable(QByteArrayView name) {
    if (!name.isEmpty() && name.front() == '/') return false;
    if (name.contains('<')) return false;
    return tokenOf(name) <= MaxName;
}

qsizetype TagIndex::find(QByteArrayView name, uint32_t hash, bool end, std::string_view closings, qsizetype lo,
                         qsizetype hi) const {
    const qsizetype n = name.size();
    const qsizetype prefix = end ? 2 : 1;
    const qsizetype token = tokenOf(name);
    const Name* entry = this->name(name.first(token), hash);
    if (!entry) return -1;
    if (token == n) return find(entry, n, end, closings, lo, hi);
    // A name holding a closing character ('det nItem="1"'): its tags are listed up to that
    // character; the rest of the name is compared, and the character after it picks the form.
    const int32_t list = entry->forms[formOf(end, name[token])];
    if (list < 0) return -1;
    const List& l = lists_[size_t(list)];
    const char* t = source_.constData();
    qsizetype best[3] = {-1, -1, -1};
    for (uint32_t k = lowerBound(l, lo); k < l.size; ++k) {
        const qsizetype p = at(l, k);
        if (p + prefix + n >= hi) break;
        const size_t form = closings.find(t[p + prefix + n]);
        if (form == std::string_view::npos || best[form] >= 0) continue;
        if (std::memcmp(t + p + prefix + token, name.data() + token, size_t(n - token)) != 0) continue;
        if (form == 0) return p;
        best[form] = p;
    }
    for (qsizetype b : best)
        if (b >= 0) return b;
    return -1;
}

qsizetype TagIndex::find(const Name* entry, qsizetype length, bool end, std::string_view closings, qsizetype lo,
                         qsizetype hi) const {
    if (!entry) return -1;
    // One list for each closing character, in the order of preference.
    for (char closing : closings) {
        const qsizetype p = first(entry->forms[formOf(end, closing)], (end ? 3 : 2) + length, lo, hi);
        if (p >= 0) return p;
    }
    return -1;
}

qsizetype TagIndex::skipEnds(const Name* entry, qsizetype n, qsizetype lo, qsizetype hi, int count,
                             Resume& resume) const {
    if (count <= 0) return lo;
    const qsizetype form = n + 3;
    const int32_t list = entry ? entry->forms[formOf(true, '>')] : -1;
    qsizetype left = count;
    if (list >= 0) {
        // The end tags of one name never overlap: each cut lands at or before the next one.
        const List& l = lists_[size_t(list)];
        if (resume.serial != serial_ || resume.lo != lo || resume.list != list)
            resume = Resume{serial_, lo, list, lowerBound(l, lo)};
        const uint32_t k = resume.k;
        const uint32_t last = k + uint32_t(count) - 1;
        if (last < l.size && qsizetype(at(l, last)) + form <= hi) return at(l, last) + form;
        // Fewer than count: how many lie inside, then the cuts that find none.
        uint32_t below = k, above = l.size;  // the first past hi lies in [below, above]
        while (below < above) {
            const uint32_t mid = below + (above - below) / 2;
            if (qsizetype(at(l, mid)) + form <= hi) below = mid + 1;
            else above = mid;
        }
        if (below > k) {
            lo = at(l, below - 1) + form;
            left -= below - k;
        }
    }
    return std::min(hi, lo + left * (n + 2));
}

TagIndex::Pair TagIndex::findElement(const UpperName* u, qsizetype n, qsizetype lo, qsizetype hi) const {
    if (!u) return Pair{};
    return Pair{first(u->forms[0], n + 2, lo, hi), first(u->forms[1], n + 3, lo, hi)};
}

qsizetype TagIndex::findFrom(QByteArrayView literal, qsizetype from) const {
    const bool end = literal.size() > 1 && literal[1] == '/';
    const qsizetype prefix = end ? 2 : 1;
    if (literal.size() <= prefix || literal[0] != '<') return -1;
    const QByteArrayView name = literal.sliced(prefix);
    const qsizetype token = tokenOf(name);
    if (token >= name.size() || token > MaxName) return -1;
    const Name* entry = this->name(name.first(token), hashOf(name.data(), token));
    if (!entry) return -1;
    const int32_t list = entry->forms[formOf(end, name[token])];
    if (list < 0) return -1;
    const List& l = lists_[size_t(list)];
    const char* t = source_.constData();
    const qsizetype size = source_.size();
    for (uint32_t k = lowerBound(l, from); k < l.size; ++k) {
        const qsizetype p = at(l, k);
        if (p + literal.size() > size) break;
        if (std::memcmp(t + p, literal.data(), size_t(literal.size())) == 0) return p;
    }
    return -1;
}
