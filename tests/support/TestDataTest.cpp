// The repository's test data: present, and a missing piece fails the test that asks for it.
#include "tests/support/TempDir.h"

#include <stdexcept>

// Checks each file for its place and its content, and names the file that fails.
TEST(TestData, ThePublicNFeMaterialIsInTheRepository) {
    for (const char* file : {"nfe/schema/procNFe_v4.00.xsd", "nfe/schema/leiauteNFe_v4.00.xsd",
                             "nfe/schema/tiposBasico_v4.00.xsd", "nfe/schema/xmldsig-core-schema_v1.01.xsd",
                             "nfe/documents/nfce-4.00-production.xml", "nfe/documents/nfce-3.10-homologation.xml",
                             "nfe/documents/nfe-4.00-unwrapped.xml"}) {
        // The path must lie below the source folder, so data found elsewhere does not pass.
        EXPECT_TRUE(testsupport::testDataPath(QString::fromLatin1(file)).startsWith(PDV_SOURCE_DIR "/")) << file;
        EXPECT_FALSE(testsupport::testDataFile(QString::fromLatin1(file)).isEmpty()) << file;
    }
}

// Covers both helpers: testDataFile() throws through testDataPath(), before it opens anything.
TEST(TestData, AMissingFileThrowsInsteadOfGivingNothing) {
    EXPECT_THROW(testsupport::testDataFile(QStringLiteral("nfe/documents/absent.xml")), std::runtime_error);
    EXPECT_THROW(testsupport::testDataPath(QStringLiteral("nfe/absent")), std::runtime_error);
}
