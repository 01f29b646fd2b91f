/*
 * Checks how fromFile cuts the bytes of a file into documents and turns each into ANSI text. Text
 * outside a document is dropped, and a file without an NFe element gives an empty list.
 */
#include <gtest/gtest.h>

#include "fiscal/reader/DocumentText.h"

TEST(DocumentText, CutsAtClosingTagsKeepingOneMoreCharacter) {
    using document_text::fromFile;
    // The cut falls one character after the closing tag, so of "\r\n" the "\r" stays and the "\n"
    // goes.
    EXPECT_EQ(fromFile("<nfeProc><NFe>1</NFe></nfeProc>\r\n"), QList<QByteArray>{"<nfeProc><NFe>1</NFe></nfeProc>\r"});
    EXPECT_EQ(fromFile("<nfeProc><NFe>1</NFe></nfeProc>"), QList<QByteArray>{"<nfeProc><NFe>1</NFe></nfeProc>"});
    // The bare NFe is not cut off here: it stays in one piece with the procNFe that follows.
    EXPECT_EQ(fromFile("<NFe>1</NFe>\n \n<procNFe><NFe>2</NFe></procNFe>"),
              (QList<QByteArray>{"<NFe>1</NFe>\n \n<procNFe><NFe>2</NFe></procNFe>"}));
    EXPECT_EQ(fromFile("<NFe>1</NFe>\n<NFe>2</NFe>"), (QList<QByteArray>{"<NFe>1</NFe>\n", "<NFe>2</NFe>"}));
    EXPECT_TRUE(fromFile("").isEmpty());
    EXPECT_TRUE(fromFile("<nfeProc></nfeProc>").isEmpty());
}

TEST(DocumentText, DecodesUtf8ByItsPrologAndNamedEntities) {
    using document_text::fromFile;
    // Declared UTF-8: decoded, prolog removed, held as ANSI; a character 1252 lacks becomes "?".
    EXPECT_EQ(fromFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe>\xC3\x81\xC3\xA7 \xE2\x82\xAC \xC5\x91 &amp;lt; "
                       "&eacute;</NFe>"),
              QList<QByteArray>{"<NFe>\xC1\xE7 \x80 o < \xE9</NFe>"});  // entities decode in sequence
    // Single quotes: not taken as UTF-8, each byte one character.
    EXPECT_EQ(fromFile("<?xml version='1.0' encoding='utf-8'?><NFe>\xC3\x81</NFe>"),
              QList<QByteArray>{"<?xml version='1.0' encoding='utf-8'?><NFe>\xC3\x81</NFe>"});
}
