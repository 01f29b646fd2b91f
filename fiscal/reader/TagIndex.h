#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <string_view>
#include <vector>

// Where the tags of one 8-bit fragment are: every "<" or "</" with the name that follows
// it up to ">", " " or ":". Built in one pass, it answers the reader's tag searches by
// look-up instead of rescanning the fragment for every field.
class TagIndex {
public:
    static constexpr qsizetype MaxName = 64;

    explicit TagIndex(const QByteArray& fragment);
    // The index of a piece of a fragment already indexed: `fragment` holds the parent's
    // characters from `offset` on. Taken from the parent's entries, without a new scan.
    TagIndex(const QByteArray& fragment, const TagIndex& parent, qsizetype offset);

    // The fragment indexed; held shared, so it cannot change while the index lives.
    const QByteArray& source() const { return source_; }

    // Names findElement answers for: up to MaxName characters, none of ">", " ", ":", not
    // starting with "/".
    static bool indexable(QByteArrayView name);
    // Names find answers for: not starting with "/", and the part before any ">", " " or
    // ":" at most MaxName characters (so 'det nItem="1"' is one).
    static bool searchable(QByteArrayView name);

    // The first position p in [lo, hi) of "<" (or "</" when `end`) + name + c with c the
    // first character of `closings` and the whole form inside [lo, hi); failing that the
    // first with its second character, then its third; -1 when none. With `ignoreCase`
    // the name, given in upper case, matches ASCII letters of either case.
    qsizetype find(QByteArrayView name, bool end, std::string_view closings, bool ignoreCase, qsizetype lo,
                   qsizetype hi) const;

    // The first "<NAME>" and the first "</NAME>" of the whole fragment, the name given in
    // upper case and matched without regard to case; -1 for one that is absent.
    struct Pair {
        qsizetype start = -1;
        qsizetype end = -1;
    };
    Pair findElement(QByteArrayView upperName) const;

private:
    struct Entry {
        uint32_t hash;  // of the upper-case name
        uint32_t position;
        int32_t next;   // the next entry of the same bucket, by position; -1 at the end
        uint8_t length;
        char closing;   // the character after the name, 0 at the end of the fragment
        bool end;
    };
    void link();

    QByteArray source_;
    std::vector<Entry> entries_;  // by position
    std::vector<int32_t> heads_;  // first entry of each bucket of hashes
};
