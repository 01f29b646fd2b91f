/*
 * Parses an INI file into ordered lists of sections and entries, answers lookups from memory and
 * writes the whole text back. Comment lines are stored as flagged entries, or in the preamble when
 * they precede the first section, so toText can put them back in place; blank lines are not kept.
 * Names are matched without regard to case. The typed reads and writes are built on readString and
 * writeString, and changes reach the disk only through save.
 */
#include "platform/IniFile.h"
#include "platform/Codec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {
    QFile f(fileName);
    // A file that cannot be opened leaves the object empty but named, so a later save can create
    // it.
    if (f.open(QIODevice::ReadOnly)) {
        IniFile parsed = fromText(f.readAll());
        // Only the contents are copied: the parsed object has no file name, and assigning it whole
        // would clear fileName_.
        preamble_ = parsed.preamble_;
        sections_ = parsed.sections_;
    }
}

IniFile IniFile::fromText(const QByteArray& bytes) {
    IniFile ini;
    const QString text = codec::decodeFileText(bytes);
    Section* current = nullptr;
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView raw : lines) {
        QStringView line = raw;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        QStringView t = line.trimmed();
        if (t.isEmpty()) continue;
        if (t.startsWith(QLatin1Char(';'))) {
            // The whole line, semicolon included, goes into the key field, so every search by key
            // must skip entries flagged as comments.
            Entry e{t.toString(), QString(), true};
            (current ? current->entries : ini.preamble_).append(e);
            continue;
        }
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            QString name = t.mid(1, t.size() - 2).trimmed().toString();
            // A repeated header continues the first section of that name, so "[A]" and a later
            // "[a]" are merged and saved as one.
            current = ini.find(name);
            if (!current) {
                ini.sections_.append(Section{name, {}});
                // Appending may move the list's storage, so the pointer is taken afresh from the
                // stored element.
                current = &ini.sections_.last();
            }
            continue;
        }
        if (!current) continue;  // keys before any section are not reachable
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c". A line without one
        // becomes a key with an empty value and is saved with "=" added.
        qsizetype eq = t.indexOf(QLatin1Char('='));
        QString key = (eq < 0 ? t : t.left(eq)).trimmed().toString();
        QString value = eq < 0 ? QString() : t.mid(eq + 1).trimmed().toString();
        if (key.isEmpty()) continue;
        // The first of several equal keys wins; the later ones are dropped and will be absent
        // after a save.
        if (!ini.findEntry(*current, key)) current->entries.append(Entry{key, value, false});
    }
    return ini;
}

const IniFile::Section* IniFile::find(const QString& name) const {
    for (const Section& s : sections_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

IniFile::Section* IniFile::find(const QString& name) {
    // Casting const away is sound because this overload runs only on a non-const object.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->find(name));
}

const IniFile::Entry* IniFile::findEntry(const Section& s, const QString& key) const {
    for (const Entry& e : s.entries)
        if (!e.comment && e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = find(section);
    if (!s) return def;
    const Entry* e = findEntry(*s, key);
    // A key that is present but empty returns its empty text; the default is for a missing section
    // or key.
    return e ? e->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    QString v = readString(section, key, QString());
    // As the class library's StrToIntDef: decimal, or hexadecimal after "$" or "0x".
    const QString t = v.trimmed();
    bool ok = false;
    // Base 10 is tried first, so "010" is 10 and not octal. "$1F" gives 31 and "0x10" gives 16;
    // missing, empty or out-of-range values fail every attempt and give the default.
    int r = t.toInt(&ok, 10);
    if (!ok && t.startsWith(QLatin1Char('$'))) r = t.mid(1).toInt(&ok, 16);
    if (!ok && t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) r = t.mid(2).toInt(&ok, 16);
    return ok ? r : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section* s = find(section);
    if (!s) {
        sections_.append(Section{section, {}});
        s = &sections_.last();
    }
    for (Entry& e : s->entries)
        if (!e.comment && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            // The entry keeps its position and the spelling of its key; only the value changes.
            // New keys and sections go to the end.
            e.value = value;
            return;
        }
    s->entries.append(Entry{key, value, false});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    // Stored as a digit because readBool goes through readInteger, which would not accept words
    // such as "true".
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const { return find(section) != nullptr; }

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const Section* s = find(section);
    // True for a key with an empty value as well, which readString alone cannot tell from a
    // missing key when the default is empty.
    return s && findEntry(*s, key);
}

QStringList IniFile::sections() const {
    QStringList r;
    for (const Section& s : sections_) r << s.name;
    return r;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList r;
    // An unknown section gives an empty list, the same as a section that holds only comments.
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (!e.comment) r << e.key;
    return r;
}

QList<QPair<QString, QString>> IniFile::sectionValues(const QString& section) const {
    QList<QPair<QString, QString>> r;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (!e.comment) r.append({e.key, e.value});
    return r;
}

void IniFile::eraseSection(const QString& section) {
    for (qsizetype i = 0; i < sections_.size(); ++i)
        if (sections_[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            // One removal is enough, since parsing and writeString never add a second section of
            // the same name. The section's comments go with it.
            sections_.removeAt(i);
            return;
        }
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    if (Section* s = find(section))
        for (qsizetype i = 0; i < s->entries.size(); ++i)
            if (!s->entries[i].comment && s->entries[i].key.compare(key, Qt::CaseInsensitive) == 0) {
                // Returns at once because the removal shifts the later indexes; comments around
                // the key stay.
                s->entries.removeAt(i);
                return;
            }
}

QByteArray IniFile::toText() const {
    QString out;
    for (const Entry& e : preamble_) out += e.key + QLatin1String("\r\n");
    // A blank line goes before each section unless nothing has been written yet, so a file without
    // preamble starts directly with its first header.
    bool first = preamble_.isEmpty();
    for (const Section& s : sections_) {
        if (!first) out += QLatin1String("\r\n");
        first = false;
        out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const Entry& e : s.entries)
            out += e.comment ? e.key + QLatin1String("\r\n") : e.key + QLatin1Char('=') + e.value + QLatin1String("\r\n");
    }
    return codec::toAnsi(out);
}

bool IniFile::save() const {
    // An object built by fromText has no name, so setFileName must be called before saving.
    if (fileName_.isEmpty()) return false;
    // Written whole and moved into place, so a crash never leaves half a settings file.
    QSaveFile f(fileName_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = toText();
    if (f.write(text) != text.size()) {
        // After a short write the temporary file is discarded and the existing file keeps its old
        // contents.
        f.cancelWriting();
        return false;
    }
    // The target is replaced only here, so a failure to do so also has to reach the caller.
    return f.commit();
}
