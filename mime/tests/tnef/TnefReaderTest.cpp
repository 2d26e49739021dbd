/*
 * Checks the TNEF reader on streams built byte by byte: which attachments and message bodies it
 * yields, how it reports damage, and what names the written files get. A typical test builds a
 * stream with StreamBuilder, which supplies the signature and a correct checksum per attribute,
 * wraps MAPI properties with the local helpers, parses, and inspects the result. Files are written
 * only after parsing, since they come from what the reader then holds. The reader prints its
 * complaints to standard output, so the output is captured around parsing, and captures must not
 * overlap.
 */
#include "tnef/CompressedRtf.h"
#include "tnef/TnefReader.h"

#include "testsupport/TempDir.h"

#include "TnefStreamBuilder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

using namespace tnef;

namespace {

using namespace tnefbuild;

// One MAPI property of a counted type (strings, binaries).
Bytes countedProperty(uint16_t type, uint16_t id, const Bytes &value)
{
    Bytes p;
    put16(p, type);
    put16(p, id);
    put32(p, 1);
    // The length leaves out the padding added below, so a reader takes the value by this length
    // but must round it up to find the next property.
    put32(p, static_cast<uint32_t>(value.size()));
    append(p, value);
    // The fixed fields take 12 bytes, so an 11-byte value makes 23 and one zero brings the
    // property to 24.
    while (p.size() % 4)
        p.push_back(0);
    return p;
}

Bytes propertyList(const std::vector<Bytes> &props)
{
    Bytes v;
    put32(v, static_cast<uint32_t>(props.size()));
    for (const auto &p : props)
        append(v, p);
    return v;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ParseResult {
    int rc;
    std::string output;
};

// GoogleTest allows one capture of stdout at a time, so this must not be called while another
// capture is open.
ParseResult parseCapturing(TnefReader &reader, const Bytes &b)
{
    testing::internal::CaptureStdout();
    const int rc = reader.parse(b.data(), b.size());
    return {rc, testing::internal::GetCapturedStdout()};
}

// The example stream of the compressed-RTF format description.
const Bytes kLzfuExample = {
    0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7,
    0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20,
    0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
// These are 43 bytes, the 0x2b in the second header field of the example. The first field, 0x2d or
// 45, counts the 49 bytes of the value less its own four.
const std::string kLzfuText = "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n";

} // namespace

TEST(TnefReaderTest, RejectsWrongSignature)
{
    TnefReader reader;
    Bytes b = StreamBuilder().out;
    b[0] = 0x79;
    const auto r = parseCapturing(reader, b);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.output, "signa error\n");
    EXPECT_EQ(reader.parse(nullptr, 0), -1);
}

TEST(TnefReaderTest, WritesAttachmentsAndKeepsThoseBeforeAChecksumError)
{
    StreamBuilder s;
    s.newAttachment().title("report.txt").data(bytesOf("first file"));
    s.newAttachment().title("second.bin").data(bytesOf("second file"));
    Bytes b = s.out;
    // Flip one byte of the second attachment's data.
    const std::string needle = "second file";
    // The title second.bin does not contain the needle, so the search lands in the data and not in
    // the name.
    auto it = std::search(b.begin(), b.end(), needle.begin(), needle.end());
    ASSERT_NE(it, b.end());
    *it ^= 0x01;

    TnefReader reader;
    const auto r = parseCapturing(reader, b);
    // The flip turns 's' from 0x73 into 0x72, so the byte sum is one less than the stored
    // checksum.
    EXPECT_EQ(r.rc, -2);
    EXPECT_NE(r.output.find("checksum failed\n"), std::string::npos);

    testsupport::TempDir dir;
    std::vector<TnefFile> files;
    reader.writeFiles(dir.path() + "/", files);
    ASSERT_EQ(files.size(), 2u); // the second was started (name read) before the damage
    EXPECT_EQ(files[0].name, "report.txt");
    EXPECT_EQ(files[0].size, 10u);
    EXPECT_EQ(readFile(files[0].path), "first file");
    EXPECT_EQ(files[1].size, 0u);
}

TEST(TnefReaderTest, LongUtf16FileNameReplacesTitleAndPropertiesAfterShortIntegersAreRead)
{
    StreamBuilder s;
    s.newAttachment().title("SHORT~1.TXT").data(bytesOf("x"));
    // A 16-bit value has no count or length but still fills four bytes. A reader that moved on by
    // only two would take the padding for the next property's type and lose the long name.
    Bytes int16Prop;
    put16(int16Prop, 2);      // 16-bit integer
    put16(int16Prop, 0x0E21); // some attachment number
    put16(int16Prop, 7);
    put16(int16Prop, 0);      // padding to 4 bytes
    const Bytes longName = countedProperty(31, 0x3707, utf16(u"季度报告.txt"));
    const Bytes mime = countedProperty(30, 0x370E, bytesOf(std::string("text/plain\0", 11)));
    // Level 2 with this id carries properties of the current attachment; the RTF tests use level 1
    // with 0x00069003 for those of the message.
    s.attr(2, 0x00069005, propertyList({int16Prop, longName, mime}));

    TnefReader reader;
    ASSERT_EQ(parseCapturing(reader, s.out).rc, 0);
    ASSERT_EQ(reader.attachments().size(), 1u);
    EXPECT_EQ(reader.attachments()[0]->name, "季度报告.txt");
    EXPECT_EQ(reader.attachments()[0]->mimeType, "text/plain");

    testsupport::TempDir dir;
    std::vector<TnefFile> files;
    reader.writeFiles(dir.path() + "/", files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, dir.path() + "/季度报告.txt");
}

// Input is little-endian UTF-16. The pair 0xD83D, 0xDE00 gives 0x10000 + 0x3D * 0x400 + 0x200 =
// 0x1F600, four bytes in UTF-8. A high surrogate without its partner becomes U+FFFD, and the unit
// after it is still converted on its own.
TEST(TnefReaderTest, Utf16Conversion)
{
    struct Case { Bytes in; std::string out; };
    const Case cases[] = {
        {{0xFF, 0x07}, "\xDF\xBF"},                          // U+07FF: two bytes
        {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, "A"},         // a NUL ends the text
        {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},      // a surrogate pair: one character
        {{0x3D, 0xD8, 0x41, 0x00}, "\xEF\xBF\xBD" "A"},      // a lone high surrogate
        {{0x41}, ""},                                        // an odd byte is dropped
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.in.data(), c.in.size()), c.out);
}

TEST(TnefReaderTest, CompressedRtfBodies)
{
    // The published example decompresses to its text.
    EXPECT_EQ(RtfCrc(kLzfuExample.data() + 16, kLzfuExample.size() - 16), 0xa7c7c5f1u);
    const Bytes raw = DecompressRtf(kLzfuExample.data() + 16, kLzfuExample.size() - 16, 0x2b);
    EXPECT_EQ(std::string(raw.begin(), raw.end()), kLzfuText);

    // Wraps an RTF value in message property 0x1009 and returns the bodies with the printed text.
    // The return code is not looked at: the cases below recognise damage by absent bodies and by
    // the message.
    auto bodiesOf = [](const Bytes &rtfValue) {
        StreamBuilder s;
        s.attr(1, 0x00069003, propertyList({countedProperty(258, 0x1009, rtfValue)}));
        TnefReader reader;
        testing::internal::CaptureStdout();
        reader.parse(s.out.data(), s.out.size());
        const std::string said = testing::internal::GetCapturedStdout();
        std::vector<std::string> bodies;
        for (const auto &b : reader.bodies())
            bodies.emplace_back(b->data.begin(), b->data.end());
        return std::make_pair(bodies, said);
    };

    auto lzfu = bodiesOf(kLzfuExample);
    ASSERT_EQ(lzfu.first.size(), 1u);
    EXPECT_EQ(lzfu.first[0], kLzfuText);

    Bytes offByOne = kLzfuExample;
    // The size field now says 46 while 45 bytes follow it. That mismatch drops the body silently,
    // unlike the CRC error in the next case.
    offByOne[0] += 1;
    auto none = bodiesOf(offByOne);
    EXPECT_TRUE(none.first.empty());
    EXPECT_EQ(none.second, "");

    Bytes badCrc = kLzfuExample;
    badCrc.back() ^= 0xFF;
    auto crc = bodiesOf(badCrc);
    EXPECT_TRUE(crc.first.empty());
    EXPECT_EQ(crc.second, "Invalid RTF CRC, input file may be corrupted\n");

    Bytes mela;
    const std::string plain = "{\\rtf1 plain}EXTRA";
    put32(mela, static_cast<uint32_t>(12 + plain.size()));
    put32(mela, 13); // raw size: "{\rtf1 plain}"
    // In stream order these bytes spell MELA, the uncompressed form. The text is copied as it
    // stands, a CRC of zero is accepted, and the raw size of 13 ends the body before EXTRA.
    put32(mela, 0x414C454D);
    put32(mela, 0);
    append(mela, bytesOf(plain));
    auto melaBodies = bodiesOf(mela);
    ASSERT_EQ(melaBodies.first.size(), 1u);
    EXPECT_EQ(melaBodies.first[0], "{\\rtf1 plain}");
}

TEST(TnefReaderTest, RawSizeClaimsBeyondWhatTheStreamCanHoldAreDamage)
{
    Bytes lying = kLzfuExample;
    // Only the raw size is changed, to 0x7F000000; the first size field and the CRC still match,
    // so this claim alone must cause the refusal.
    lying[4] = 0x00; lying[5] = 0x00; lying[6] = 0x00; lying[7] = 0x7F; // about 2 GiB claimed
    StreamBuilder s;
    s.attr(1, 0x00069003, propertyList({countedProperty(258, 0x1009, lying)}));
    TnefReader reader;
    const auto r = parseCapturing(reader, s.out);
    // Damage inside an RTF body does not fail the stream: the parse returns 0 and just that body
    // is dropped.
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(reader.bodies().empty());
    EXPECT_NE(r.output.find("RTF buffer overrun"), std::string::npos);
}

// Only the last path component is kept, with slash and backslash both taken as separators. Control
// characters and ? : * each become an underscore, so what?:*.txt gets three. A bare .. falls back
// to a fixed name, and an empty title yields no file even though data was given.
TEST(TnefReaderTest, FileNamesFromTheStreamStayInTheFolder)
{
    struct Case { const char *name; const char *written; };
    const Case cases[] = {
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\evil.exe", "evil.exe"},
        {"..", "attachment"},
        {"a\x01" "b\nc.txt", "a_b_c.txt"},
        {"what?:*.txt", "what___.txt"},
        {"/abs/path.doc", "path.doc"},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        s.newAttachment().title(c.name).data(bytesOf("payload"));
        TnefReader reader;
        parseCapturing(reader, s.out);
        testsupport::TempDir dir;
        std::vector<TnefFile> files;
        reader.writeFiles(dir.path() + "/", files);
        if (!c.written) {
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].path, dir.path() + "/" + c.written);
        EXPECT_EQ(readFile(files[0].path), "payload");
    }
}

// Every attachment record costs far more than the bytes that start it: a
// stream of nothing else ends the read at the bound.
TEST(TnefReaderTest, AttachmentCountIsBounded)
{
    StreamBuilder s;
    // Each record is 11 bytes (level 1, id 4, length 4, checksum 2), so all 6,000 fill only 66,000
    // bytes. Record 5,001 ends the read, and the 5,000 before it stay.
    for (int i = 0; i < 6000; ++i)
        s.attr(2, 0x00069002, Bytes());
    TnefReader reader;
    const auto r = parseCapturing(reader, s.out);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.output, "attachment count error\n");
    EXPECT_EQ(reader.attachments().size(), 5000u);
}

TEST(TnefReaderTest, AttachmentsOfOneNameAreAllKept)
{
    StreamBuilder s;
    s.newAttachment().title("report.txt").data(bytesOf("first"));
    s.newAttachment().title("report.txt").data(bytesOf("second"));
    // The folder part is dropped before names are compared, which makes this a third report.txt.
    // The number goes before the extension, so the file type is kept.
    s.newAttachment().title("sub/report.txt").data(bytesOf("third"));
    TnefReader reader;
    EXPECT_EQ(parseCapturing(reader, s.out).rc, 0);
    testsupport::TempDir dir;
    std::vector<TnefFile> files;
    reader.writeFiles(dir.path() + "/", files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "report.txt");
    EXPECT_EQ(files[1].name, "report (2).txt");
    EXPECT_EQ(files[2].name, "report (3).txt");
    EXPECT_EQ(readFile(files[0].path), "first");
    EXPECT_EQ(readFile(files[1].path), "second");
    EXPECT_EQ(readFile(files[2].path), "third");
}

// Many copies of one name are numbered, and a numbered name that is itself taken is
// passed over. (The numbering was quadratic once: 5,000 copies of "a" took seconds;
// quarlen_tnef_bench times it beside distinct names.)
TEST(TnefReaderTest, ManyAttachmentsOfOneNameAreNumbered)
{
    const int count = 5000;
    StreamBuilder s;
    // Takes the name the first duplicate would get, so the second plain "a" moves on to "a (3)".
    // From there the entry at index i is "a (i + 1)", up to "a (5000)" at index 4999.
    s.newAttachment().title("a (2)").data(bytesOf("x"));
    for (int i = 1; i < count; ++i)
        s.newAttachment().title("a").data(bytesOf("x"));
    TnefReader reader;
    EXPECT_EQ(parseCapturing(reader, s.out).rc, 0);
    const std::vector<TnefFile> same = reader.files("/f/");
    ASSERT_EQ(same.size(), size_t(count));
    std::set<std::string> names;
    for (const TnefFile &f : same)
        names.insert(f.name);
    EXPECT_EQ(names.size(), size_t(count));
    EXPECT_EQ(same[0].name, "a (2)");
    EXPECT_EQ(same[1].name, "a");
    EXPECT_EQ(same[2].name, "a (3)");
    EXPECT_EQ(same.back().name, "a (" + std::to_string(count) + ")");
}

// Truncations and byte flips of a valid stream end the read cleanly.
TEST(TnefReaderTest, DamagedStreamsNeverCrash)
{
    StreamBuilder s;
    s.newAttachment().title("a.txt").data(bytesOf("alpha"));
    s.attr(2, 0x00069005, propertyList({countedProperty(31, 0x3707, utf16(u"长文件名.txt")),
                                        countedProperty(258, 0x3701, bytesOf("binary data"))}));
    s.attr(1, 0x00069003, propertyList({countedProperty(258, 0x1009, kLzfuExample)}));
    const Bytes good = s.out;

    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    testing::internal::CaptureStdout();
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        TnefReader reader;
        reader.parse(good.data(), cut);
    }
    // Damage inside a property list behind a correct checksum reaches the
    // property reader itself.
    const Bytes props = propertyList({countedProperty(31, 0x3707, utf16(u"长文件名.txt")),
                                      countedProperty(3, 0x0E20, Bytes(4, 1)),
                                      countedProperty(258, 0x3701, bytesOf("binary data"))});
    for (int round = 0; round < 3000; ++round) {
        Bytes inner = props;
        for (int f = 0; f < 3; ++f)
            inner[rng() % inner.size()] = static_cast<uint8_t>(rng());
        StreamBuilder d;
        // The same damaged list is read once as attachment properties and once as message
        // properties.
        d.newAttachment().attr(2, 0x00069005, inner).attr(1, 0x00069003, inner);
        TnefReader reader;
        reader.parse(d.out.data(), d.out.size());
    }
    // Here bytes are overwritten after the checksums were computed, so levels, ids, lengths and
    // checksums can be hit as well as values.
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f)
            b[rng() % b.size()] = static_cast<uint8_t>(rng());
        TnefReader reader;
        reader.parse(b.data(), b.size());
        // Attachment data is stored uncompressed, so more data than the whole stream holds would
        // mean a damaged length was believed.
        for (const auto &a : reader.attachments())
            EXPECT_LE(a->data.size(), b.size());
    }
    testing::internal::GetCapturedStdout();
}

// The fuzzer's seeds and the inputs on which the reader once failed under it,
// replayed as they are kept.
TEST(TnefReaderTest, FuzzSeedsAndRegressions)
{
    size_t replayed = 0;
    for (const char *sub : {"/corpus/tnef", "/regressions/tnef"}) {
        const std::string folder = std::string(QUARLEN_FUZZ_DATA) + sub;
        DIR *dir = opendir(folder.c_str());
        ASSERT_NE(dir, nullptr) << folder;
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] == '.' || name == "README.md")
                continue;
            const std::string bytes = readFile(folder + "/" + name);
            testing::internal::CaptureStdout();
            TnefReader reader;
            const int rc = reader.parse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
            testsupport::TempDir out;
            std::vector<TnefFile> files;
            reader.writeFiles(out.path() + "/", files);
            testing::internal::GetCapturedStdout();
            // Seeds must parse fully and yield files. Regression inputs may be refused; for them
            // it matters that parsing and writing finish and that paths stay in the folder.
            if (std::string(sub) == "/corpus/tnef") {
                EXPECT_EQ(rc, 0) << name;
                EXPECT_FALSE(files.empty()) << name;
            }
            for (const TnefFile &file : files)
                EXPECT_EQ(file.path.rfind(out.path() + "/", 0), 0u) << name;
            ++replayed;
        }
        closedir(dir);
    }
    // Empty folders open without error and would leave the loops with nothing to check, so a
    // minimum count is required.
    EXPECT_GE(replayed, 3u);
}
