#include "fiscal/reader/TagIndex.h"

#include <algorithm>
#include <array>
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

char upperAscii(char c) { return char(kUpper[uint8_t(c)]); }

bool isClosing(char c) { return kClosing[uint8_t(c)]; }

uint32_t hashUpper(const char* name, qsizetype length) {
    uint32_t h = 2166136261u;
    for (qsizetype i = 0; i < length; ++i) h = (h ^ kUpper[uint8_t(name[i])]) * 16777619u;
    return h;
}

}  // namespace

TagIndex::TagIndex(const QByteArray& fragment) : source_(fragment) {
    const char* t = source_.constData();
    const qsizetype size = source_.size();
    entries_.reserve(size_t(size / 12));
    auto add = [&](qsizetype at) {
        const bool end = at + 1 < size && t[at + 1] == '/';
        const qsizetype start = at + (end ? 2 : 1);
        uint32_t hash = 2166136261u;
        qsizetype k = start;
        const qsizetype stop = std::min(size, start + MaxName + 1);
        for (; k < stop && !isClosing(t[k]); ++k) hash = (hash ^ kUpper[uint8_t(t[k])]) * 16777619u;
        if (k - start > MaxName) return;  // longer than any name asked for
        entries_.push_back(Entry{hash, uint32_t(at), -1, uint8_t(k - start), k < size ? t[k] : '\0', end});
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen characters at a time: tags are dense in a compact document.
    const __m128i lt = _mm_set1_epi8('<');
    for (; i + 16 <= size; i += 16) {
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)), lt)));
        for (; mask; mask &= mask - 1) add(i + __builtin_ctz(mask));
    }
#endif
    for (; i < size; ++i)
        if (t[i] == '<') add(i);
    link();
}

TagIndex::TagIndex(const QByteArray& fragment, const TagIndex& piece, qsizetype offset) : source_(fragment) {
    const TagIndex& parent = piece.base_ ? *piece.base_ : piece;
    offset += piece.offset_;
    const qsizetype size = source_.size();
    auto before = [](const Entry& e, qsizetype position) { return qsizetype(e.position) < position; };
    const auto first = std::lower_bound(parent.entries_.begin(), parent.entries_.end(), offset, before);
    const auto last = std::lower_bound(first, parent.entries_.end(), offset + size, before);
    entries_.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it) {
        Entry e = *it;
        e.position = uint32_t(qsizetype(e.position) - offset);
        // A name running into the end of the piece has no closing character here, so
        // nothing could match it.
        if (qsizetype(e.position) + (e.end ? 2 : 1) + e.length >= size) continue;
        entries_.push_back(e);
    }
    link();
}

TagIndex::TagIndex(const QByteArray& fragment, const TagIndex& parent, qsizetype offset, View) : source_(fragment) {
    base_ = parent.base_ ? parent.base_ : parent.shared_from_this();
    offset_ = parent.offset_ + offset;
}

void TagIndex::link() {
    size_t buckets = 16;
    while (buckets < entries_.size() * 2) buckets *= 2;
    heads_.assign(buckets, -1);
    for (size_t i = entries_.size(); i-- > 0;) {
        const uint32_t h = entries_[i].hash;
        names_[(h >> 6) & 3] |= uint64_t(1) << (h & 63);
        int32_t& head = heads_[bucketOf(h, entries_[i].end, entries_[i].closing)];
        entries_[i].next = head;
        head = int32_t(i);
    }
}

int32_t TagIndex::startAt(uint32_t bucket, qsizetype lo) const {
    // A small fragment's buckets are short: walking them costs less than remembering.
    if (lo == 0 || entries_.size() < 256) return heads_[bucket];
    static constexpr uint32_t Free = UINT32_MAX;
    if (!resume_) {
        resume_ = std::make_unique<std::array<Resume, ResumeSlots>>();
        resume_->fill(Resume{Free, 0, -1});
    }
    Resume* r = nullptr;
    for (size_t k = 0, at = (bucket * 2654435761u) >> 25; !r; ++k, at = (at + 1) % ResumeSlots) {
        Resume& slot = (*resume_)[at];
        if (slot.bucket == bucket) r = &slot;
        else if (slot.bucket == Free || k == ResumeSlots) {
            // Full: start over; the buckets in use come back on their next search.
            if (slot.bucket != Free) resume_->fill(Resume{Free, 0, -1});
            slot = Resume{bucket, 0, heads_[bucket]};
            r = &slot;
        }
    }
    int32_t i = qsizetype(r->lo) <= lo ? r->entry : heads_[bucket];
    while (i >= 0 && qsizetype(entries_[size_t(i)].position) < lo) i = entries_[size_t(i)].next;
    *r = Resume{bucket, uint32_t(lo), i};
    return i;
}

bool TagIndex::indexable(QByteArrayView name) {
    if (name.size() > MaxName || (!name.isEmpty() && name.front() == '/')) return false;
    for (char c : name)
        if (isClosing(c)) return false;
    return true;
}

bool TagIndex::searchable(QByteArrayView name) {
    if (!name.isEmpty() && name.front() == '/') return false;
    qsizetype k = 0;
    while (k < name.size() && !isClosing(name[k])) ++k;
    return k <= MaxName;
}

qsizetype TagIndex::find(QByteArrayView name, bool end, std::string_view closings, bool ignoreCase, qsizetype lo,
                         qsizetype hi) const {
    // The entries hold the name up to its first closing character.
    qsizetype token = 0;
    while (token < name.size() && !isClosing(name[token])) ++token;
    return find(name, hashUpper(name.data(), token), end, closings, ignoreCase, lo, hi);
}

qsizetype TagIndex::find(QByteArrayView name, uint32_t hash, bool end, std::string_view closings, bool ignoreCase,
                         qsizetype lo, qsizetype hi) const {
    if (base_) {
        const qsizetype p = base_->find(name, hash, end, closings, ignoreCase, lo + offset_, hi + offset_);
        return p < 0 ? -1 : p - offset_;
    }
    const qsizetype n = name.size();
    const qsizetype prefix = end ? 2 : 1;
    qsizetype token = 0;
    while (token < n && !isClosing(name[token])) ++token;
    const char* t = source_.constData();
    auto same = [&](qsizetype p) {
        const char* candidate = t + p + prefix;
        for (qsizetype k = 0; k < n; ++k)
            if ((ignoreCase ? upperAscii(candidate[k]) : candidate[k]) != name[k]) return false;
        return true;
    };
    if (token == n) {
        // One bucket for each closing character, in the order of preference.
        for (char closing : closings)
            for (int32_t i = startAt(bucketOf(hash, end, closing), lo); i >= 0; i = entries_[size_t(i)].next) {
                const Entry& e = entries_[size_t(i)];
                const qsizetype p = e.position;
                if (p + prefix + n >= hi) break;
                if (p < lo || e.hash != hash || e.end != end || e.length != n || e.closing != closing) continue;
                if (same(p)) return p;
            }
        return -1;
    }
    // A name holding a closing character ('det nItem="1"'): its entries end at that character,
    // and the character after the whole name picks the form.
    qsizetype best[3] = {-1, -1, -1};
    for (int32_t i = startAt(bucketOf(hash, end, name[token]), lo); i >= 0; i = entries_[size_t(i)].next) {
        const Entry& e = entries_[size_t(i)];
        const qsizetype p = e.position;
        if (p + prefix + n >= hi) break;
        if (p < lo || e.hash != hash || e.end != end || e.length != token || e.closing != name[token]) continue;
        const size_t form = closings.find(t[p + prefix + n]);
        if (form == std::string_view::npos || best[form] >= 0 || !same(p)) continue;
        if (form == 0) return p;
        best[form] = p;
    }
    for (qsizetype b : best)
        if (b >= 0) return b;
    return -1;
}

qsizetype TagIndex::findFrom(QByteArrayView literal, qsizetype from) const {
    if (base_) {
        const qsizetype p = base_->findFrom(literal, from + offset_);
        return p < 0 || p + literal.size() > offset_ + source_.size() ? -1 : p - offset_;
    }
    const bool end = literal.size() > 1 && literal[1] == '/';
    const qsizetype prefix = end ? 2 : 1;
    qsizetype token = prefix;
    while (token < literal.size() && !isClosing(literal[token])) ++token;
    if (literal.isEmpty() || literal[0] != '<' || token >= literal.size()) return -1;
    const qsizetype n = token - prefix;
    const uint32_t hash = hashUpper(literal.data() + prefix, n);
    const char* t = source_.constData();
    const qsizetype size = source_.size();
    auto before = [](const Entry& e, qsizetype position) { return qsizetype(e.position) < position; };
    for (auto it = std::lower_bound(entries_.begin(), entries_.end(), from, before); it != entries_.end(); ++it) {
        if (it->hash != hash || it->end != end || it->length != n || it->closing != literal[token]) continue;
        const qsizetype p = it->position;
        if (p + literal.size() > size) break;
        if (std::memcmp(t + p, literal.data(), size_t(literal.size())) == 0) return p;
    }
    return -1;
}

TagIndex::Pair TagIndex::findElement(QByteArrayView name, uint32_t hash) const {
    if (!base_) return findElementIn(name, hash, 0, source_.size());
    Pair found = base_->findElementIn(name, hash, offset_, offset_ + source_.size());
    if (found.start >= 0) found.start -= offset_;
    if (found.end >= 0) found.end -= offset_;
    return found;
}

TagIndex::Pair TagIndex::findElementIn(QByteArrayView name, uint32_t hash, qsizetype lo, qsizetype hi) const {
    const qsizetype n = name.size();
    const char* t = source_.constData();
    auto first = [&](bool end) -> qsizetype {
        const qsizetype prefix = end ? 2 : 1;
        for (int32_t i = startAt(bucketOf(hash, end, '>'), lo); i >= 0; i = entries_[size_t(i)].next) {
            const Entry& e = entries_[size_t(i)];
            const qsizetype p = e.position;
            if (p + prefix + n >= hi) break;
            if (p < lo || e.hash != hash || e.length != n || e.end != end || e.closing != '>') continue;
            const char* candidate = t + p + prefix;
            bool same = true;
            for (qsizetype k = 0; same && k < n; ++k) same = upperAscii(candidate[k]) == upperAscii(name[k]);
            if (same) return p;
        }
        return -1;
    };
    return Pair{first(false), first(true)};
}
