#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An INI file as the Windows profile routines read it: section and key names without
// regard to case, keys kept in file order, ";" comment lines, blanks around names and
// values trimmed; text is ANSI (a UTF-8 byte-order mark is honoured on read).
// Writing produces CR LF lines and replaces the file whole.
class IniFile {
public:
    IniFile() = default;
    // Reads the file if it exists; `fileName` is a Linux path.
    explicit IniFile(const QString& fileName);
    static IniFile fromText(const QByteArray& bytes);

    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    // Like the profile routines: a whole number, non-zero is true; anything else the default.
    bool readBool(const QString& section, const QString& key, bool def = false) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    QList<QPair<QString, QString>> sectionValues(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    QByteArray toText() const;
    // Writes to fileName(); returns false when the file cannot be written.
    bool save() const;

private:
    struct Entry { QString key; QString value; bool comment = false; };
    struct Section { QString name; QList<Entry> entries; };

    const Section* find(const QString& name) const;
    Section* find(const QString& name);
    const Entry* findEntry(const Section& s, const QString& key) const;

    QString fileName_;
    QList<Entry> preamble_;
    QList<Section> sections_;
};
