#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Where the tags of one 8-bit fragment are: every "<" or "</" with the name that follows
// it up to ">", " " or ":". Built in one pass, it answers the reader's tag searches by
// look-up instead of rescanning the fragment for every field.
class TagIndex : public std::enable_shared_from_this<TagIndex> {
public:
    static constexpr qsizetype MaxName = 64;

    explicit TagIndex(const QByteArray& fragment);
    // The index of a piece of a fragment already indexed: `fragment` holds the parent's
    // characters from `offset` on. Taken from the parent's entries, without a new scan.
    TagIndex(const QByteArray& fragment, const TagIndex& parent, qsizetype offset);
    // The same piece answered through the parent's own entries, limited to its range: no
    // copy, for the small groups of an item, whose parent's lists are short.
    struct View {};
    TagIndex(const QByteArray& fragment, const TagIndex& parent, qsizetype offset, View);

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
    // The same for a name without a closing character, its hash worked out already.
    qsizetype find(QByteArrayView name, uint32_t hash, bool end, std::string_view closings, bool ignoreCase,
                   qsizetype lo, qsizetype hi) const;

    // False when no tag of the fragment carries a name of this hash (true may be wrong).
    bool mayContain(uint32_t hash) const {
        const std::array<uint64_t, 4>& names = base_ ? base_->names_ : names_;
        return (names[(hash >> 6) & 3] >> (hash & 63)) & 1;
    }

    // The first position from `from` on where `literal` occurs whole, -1 when none; the
    // literal starts with a tag form: "<" or "</", a name, and a closing character.
    qsizetype findFrom(QByteArrayView literal, qsizetype from) const;

    // The first "<NAME>" and the first "</NAME>" of the whole fragment, the name matched
    // without regard to case; -1 for one that is absent.
    struct Pair {
        qsizetype start = -1;
        qsizetype end = -1;
    };
    Pair findElement(QByteArrayView upperName) const { return findElement(upperName, hashOfUpper(upperName)); }
    // The same with the hash of the name's upper case worked out already.
    Pair findElement(QByteArrayView name, uint32_t hash) const;

    // The hash the index keeps of a name, given in upper case.
    static constexpr uint32_t hashOfUpper(QByteArrayView upperName) {
        return hashOfUpper(upperName.data(), upperName.size());
    }
    // The same over bare characters, so that names known when compiling are hashed there: a
    // QByteArrayView's checks are not constant expressions in debug builds.
    static constexpr uint32_t hashOfUpper(const char* upper, qsizetype size) {
        uint32_t h = 2166136261u;
        for (qsizetype i = 0; i < size; ++i) h = (h ^ uint8_t(upper[i])) * 16777619u;
        return h;
    }

private:
    struct Entry {
        uint32_t hash;  // of the upper-case name
        uint32_t position;
        int32_t next;   // the next entry of the same bucket, by position; -1 at the end
        uint8_t length;
        char closing;   // the character after the name, 0 at the end of the fragment
        bool end;
    };
    // Each bucket holds the tags of one name, kind and closing character (and whatever shares
    // their bucket), so that a form absent from the text costs no walk over the others.
    uint32_t bucketOf(uint32_t hash, bool end, char closing) const {
        const uint32_t h = hash ^ ((uint32_t(uint8_t(closing)) << 1 | uint32_t(end)) * 0x9E3779B1u);
        return (h ^ (h >> 16)) & uint32_t(heads_.size() - 1);
    }
    void link();
    // The first entry of a bucket at `lo` or after, -1 when none.
    int32_t startAt(uint32_t bucket, qsizetype lo) const;
    Pair findElementIn(QByteArrayView name, uint32_t hash, qsizetype lo, qsizetype hi) const;

    // A view answers through base_, its positions shifted by offset_.
    std::shared_ptr<const TagIndex> base_;
    qsizetype offset_ = 0;
    QByteArray source_;
    std::vector<Entry> entries_;  // by position
    std::vector<int32_t> heads_;  // first entry of each bucket
    std::array<uint64_t, 4> names_{};  // one bit for each hash of the names present
    // Where the last search of each bucket began, for large fragments. The searches of a loop
    // go forward through the text: each goes on from the last instead of walking its bucket
    // from the start, so that the occurrences of a repeated group are found in linear time.
    // A small table keyed by bucket: a loop searches few of them.
    struct Resume {
        uint32_t bucket;
        uint32_t lo;
        int32_t entry;
    };
    static constexpr size_t ResumeSlots = 128;
    mutable std::unique_ptr<std::array<Resume, ResumeSlots>> resume_;
};
