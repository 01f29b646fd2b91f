#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <string_view>
#include <vector>

// Where the tags of one 8-bit text are: every "<" or "</" with the name that follows it up
// to ">", " " or ":". Built in one pass over the text, once; every search of the text or of a
// range of it is then a look-up in the sorted positions of one form of one name, so that no
// search walks the text again.
class TagIndex {
public:
    static constexpr qsizetype MaxName = 64;

    explicit TagIndex(const QByteArray& text);

    // The text indexed; held shared, so it cannot change while the index lives.
    const QByteArray& source() const { return source_; }
    // Different for every index made in the process, so that a remembered position can tell
    // which index it belongs to.
    uint64_t serial() const { return serial_; }

    // Names findElement answers for: up to MaxName characters, none of ">", " ", ":", "<", not
    // starting with "/".
    static bool indexable(QByteArrayView name);
    // Names find answers for: not starting with "/", no "<", and the part before any ">", " "
    // or ":" at most MaxName characters (so 'det nItem="1"' is one).
    static bool searchable(QByteArrayView name);

    // The hash the index keeps of a name (exact) and of its upper case: the name taken eight
    // characters at a time, as the index reads it.
    static constexpr uint32_t hashOf(const char* name, qsizetype size) { return hashWith(name, size, false); }
    static constexpr uint32_t hashOfUpper(const char* name, qsizetype size) { return hashWith(name, size, true); }
    static constexpr uint64_t mixWord(uint64_t h, uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 29);
    }
    static constexpr uint32_t finish(uint64_t h, qsizetype size) {
        h = (h ^ uint64_t(size)) * 0xC4CEB9FE1A85EC53ull;
        return uint32_t(h >> 32);
    }
    static constexpr uint32_t hashWith(const char* name, qsizetype size, bool upper) {
        uint64_t h = 0;
        for (qsizetype i = 0; i < size; i += 8) {
            uint64_t word = 0;
            for (qsizetype j = 0; j < 8 && i + j < size; ++j) {
                char c = name[i + j];
                if (upper && c >= 'a' && c <= 'z') c = char(c - 32);
                word |= uint64_t(uint8_t(c)) << (8 * j);
            }
            h = mixWord(h, word);
        }
        return finish(h, size);
    }

    // The first position p in [lo, hi) of "<" (or "</" when `end`) + name + c with c the
    // first character of `closings` and the whole form inside [lo, hi); failing that the
    // first with its second character, then its third; -1 when none. Matched exactly;
    // `hash` is that of the name's part before any closing character.
    qsizetype find(QByteArrayView name, uint32_t hash, bool end, std::string_view closings, qsizetype lo,
                   qsizetype hi) const;

    // A name without closing characters, looked up once for the searches of one group; none
    // when the text holds no tag of that name.
    struct Name;
    const Name* lookup(QByteArrayView name, uint32_t hash) const { return this->name(name, hash); }
    // find for a name looked up, of `length` characters.
    qsizetype find(const Name* name, qsizetype length, bool end, std::string_view closings, qsizetype lo,
                   qsizetype hi) const;

    // Where the text is after `count` cuts, each past the first "</" + name + ">" inside
    // [lo, hi) from where the last cut left (or, when there is none, `name`'s length + 2
    // characters on), never beyond hi; a name without closing characters.
    // `resume` keeps where the end tags from lo begin, for the next occurrence asked for.
    struct Resume {
        uint64_t serial = 0;
        qsizetype lo = -1;
        int32_t list = -1;
        uint32_t k = 0;
    };
    qsizetype skipEnds(const Name* name, qsizetype length, qsizetype lo, qsizetype hi, int count, Resume& resume) const;

    // The first "<NAME>" and the first "</NAME>" inside [lo, hi), the name matched without
    // regard to case (`upperHash` the hash of its upper case); -1 for one that is absent.
    struct Pair {
        qsizetype start = -1;
        qsizetype end = -1;
    };
    Pair findElement(QByteArrayView upperName, uint32_t upperHash, qsizetype lo, qsizetype hi) const {
        return findElement(lookupUpper(upperName, upperHash), upperName.size(), lo, hi);
    }
    // The same for a name looked up already, of `length` characters.
    struct UpperName;
    const UpperName* lookupUpper(QByteArrayView name, uint32_t upperHash) const { return upperName(name, upperHash); }
    Pair findElement(const UpperName* name, qsizetype length, qsizetype lo, qsizetype hi) const;
    Pair findElement(QByteArrayView upperName, qsizetype lo, qsizetype hi) const {
        return findElement(upperName, hashOfUpper(upperName.data(), upperName.size()), lo, hi);
    }

    // The first position from `from` on where `literal` occurs whole, -1 when none; the
    // literal starts with a tag form: "<" or "</", a name, and a closing character.
    qsizetype findFrom(QByteArrayView literal, qsizetype from) const;

    static qsizetype tokenOf(QByteArrayView name);

    // One name as written, with the lists of its six forms: start or end tag, closed by
    // ">", " " or ":".
    struct Name {
        uint64_t head = 0;  // its first eight characters, zeros after a shorter name
        uint32_t hash = 0;
        uint32_t at = 0;  // where it is written in the text
        uint32_t length = 0;
        int32_t forms[6] = {-1, -1, -1, -1, -1, -1};
    };

    // One name in upper case, with its start and end tags closed by ">": one list of a name as
    // written, or, when the text writes it in several cases, the merge of theirs.
    struct UpperName {
        uint32_t hash = 0;
        uint32_t at = 0;
        uint32_t length = 0;
        int32_t forms[2] = {-1, -1};
    };

private:
    // The positions of one form of one name, in order, in positions_.
    struct List {
        uint32_t begin = 0;
        uint32_t size = 0;
        mutable uint32_t cursor = 0;  // where the last look-up ended: loops go forward
    };
    static int formOf(bool end, char closing) { return (end ? 3 : 0) + (closing == '>' ? 0 : closing == ' ' ? 1 : 2); }

    const Name* name(QByteArrayView token, uint32_t hash) const;
    const UpperName* upperName(QByteArrayView upper, uint32_t hash) const;
    // The first entry of a list at lo or after (its size when none), from its cursor.
    uint32_t lowerBound(const List& list, qsizetype lo) const {
        const uint32_t* p = positions_.data() + list.begin;
        const uint32_t n = list.size, c = list.cursor;
        // Most look-ups end where the last one did, or find the name's tags all before lo.
        if (n == 0 || qsizetype(p[0]) >= lo) return list.cursor = 0;
        if (qsizetype(p[n - 1]) < lo) return n;
        if (c < n && qsizetype(p[c]) >= lo && qsizetype(p[c - 1]) < lo) return c;
        return gallop(list, lo);
    }
    uint32_t gallop(const List& list, qsizetype lo) const;
    uint32_t at(const List& list, uint32_t k) const { return positions_[list.begin + k]; }
    // The first position in [lo, hi) of a list's form whose length is `form`, -1 when none.
    qsizetype first(int32_t list, qsizetype length, qsizetype lo, qsizetype hi) const {
        if (list < 0) return -1;
        const List& l = lists_[size_t(list)];
        const uint32_t k = lowerBound(l, lo);
        if (k >= l.size) return -1;
        const qsizetype p = at(l, k);
        return p + length <= hi ? p : -1;
    }
    void buildUpper();

    QByteArray source_;
    uint64_t serial_;
    std::vector<uint32_t> positions_;
    std::vector<List> lists_;
    std::vector<Name> names_;
    std::vector<int32_t> nameSlots_;  // open addressing over names_
    std::vector<UpperName> upper_;
    std::vector<int32_t> upperSlots_;
};
