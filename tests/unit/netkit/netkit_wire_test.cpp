// The library's wire formats and rules, checked alone: form bodies and their boundary, which
// URLs a request may reach, and gzip decoding of answers that may lie.
#include <gtest/gtest.h>

#include <cstring>

#include "companions/netkit/multipart_form.h"
#include "companions/netkit/request_url.h"
#include "companions/netkit/zlib_codec.h"
#include "tests/unit/netkit/gzip_oracle.h"

namespace netkit {
namespace {

using netkit_test::GzipForTest;

// Hands out the given byte for each draw, one draw after another.
RandomSource Draws(std::vector<unsigned char> bytes, int* draws) {
  return [bytes, draws](unsigned char* out, size_t count) {
    const size_t i = static_cast<size_t>((*draws)++);
    if (i >= bytes.size()) return false;
    std::memset(out, bytes[i], count);
    return true;
  };
}

TEST(MultipartForm, BoundaryNeverOccursInTheFieldsAndPartsAreExact) {
  // Byte 0 draws "QuellinForm000...", byte 1 draws "QuellinForm111...".
  const std::string firstDraw = "QuellinForm" + std::string(24, '0');
  const std::string secondDraw = "QuellinForm" + std::string(24, '1');
  const std::vector<FormField> fields = {{"suggest", "text with --" + firstDraw + " inside"}, {"type", "3"}};

  int draws = 0;
  const std::optional<MultipartBody> body = BuildMultipartBody(fields, Draws({0, 1}, &draws));
  ASSERT_TRUE(body);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(body->boundary, secondDraw);
  EXPECT_EQ(body->bytes, "--" + secondDraw +
                             "\r\nContent-Disposition: form-data; name=\"suggest\"\r\n\r\ntext with --" + firstDraw +
                             " inside\r\n--" + secondDraw +
                             "\r\nContent-Disposition: form-data; name=\"type\"\r\n\r\n3\r\n--" + secondDraw + "--\r\n");
  EXPECT_EQ(MultipartContentType(body->boundary), "multipart/form-data; boundary=" + secondDraw);

  // A source that keeps colliding, or fails, gives no body at all.
  draws = 0;
  EXPECT_FALSE(BuildMultipartBody(fields, Draws(std::vector<unsigned char>(100, 0), &draws)));
  draws = 0;
  EXPECT_FALSE(BuildMultipartBody(fields, Draws({}, &draws)));

  // The system source draws a different boundary each time.
  const std::optional<MultipartBody> a = BuildMultipartBody(fields, SystemRandom);
  const std::optional<MultipartBody> b = BuildMultipartBody(fields, SystemRandom);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->boundary, b->boundary);

  for (const char* bad : {"", "a\"b", "a\rb", "a\nb"}) EXPECT_FALSE(IsValidFieldName(bad)) << bad;
  EXPECT_TRUE(IsValidFieldName("suggest"));
}

struct UrlCase {
  const wchar_t* url;
  bool accepted;
  bool secure = false;
  const wchar_t* host = L"";
  INTERNET_PORT port = 0;
  const wchar_t* path = L"";
};

TEST(RequestUrl, HttpsAnywherePlainHttpOnlyToLoopback) {
  const UrlCase cases[] = {
      {L"https://feedback.example.com/live/intf/addFeedback", true, true, L"feedback.example.com", 443,
       L"/live/intf/addFeedback"},
      {L"HTTPS://Example.com:8443?q=1#frag", true, true, L"Example.com", 8443, L"/?q=1"},
      {L"http://127.0.0.1:8080/a?b=c", true, false, L"127.0.0.1", 8080, L"/a?b=c"},
      {L"http://localhost/", true, false, L"localhost", 80, L"/"},
      {L"http://LocalHost:1", true, false, L"LocalHost", 1, L"/"},
      {L"http://[::1]:9000/x", true, false, L"::1", 9000, L"/x"},
      {L"http://example.com/", false},
      {L"http://127.0.0.2/", false},
      {L"http://127.0.0.1.example.com/", false},
      {L"http://localhost.example.com/", false},
      {L"http://[::2]/", false},
      {L"http://2130706433/", false},
      {L"http://127.0.0.1@example.com/", false},
      {L"https://user:secret@example.com/", false},
      {L"ftp://127.0.0.1/", false},
      {L"file:///C:/x", false},
      {L"127.0.0.1/path", false},
      {L"https://", false},
      {L"https://:443/", false},
      {L"https://example.com:0/", false},
      {L"https://example.com:65536/", false},
      {L"https://example.com:80a/", false},
      {L"https://exa mple.com/", false},
      {L"https://example.com/a b", false},
      {L"https://example.com/\r\nX-Injected: 1", false},
      {L"https://ex\u00e4mple.com/", false},
      {L"https://[::1/", false},
      {L"https://[::1]x/", false},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "url " << testing::PrintToString(std::wstring(c.url)));
    const std::optional<RequestUrl> parsed = ParseRequestUrl(c.url);
    ASSERT_EQ(parsed.has_value(), c.accepted);
    if (!parsed) continue;
    EXPECT_EQ(parsed->secure, c.secure);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->pathAndQuery, c.path);
  }
}

TEST(Gzip, DecodesWhatZlibMakesAndRefusesWhatIsBrokenOrTooBig) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  const std::string packed = GzipForTest(text);
  std::string out;
  ASSERT_EQ(GzipDecompress(packed, text.size(), out), GunzipResult::kOk);
  EXPECT_EQ(out, text);
  // Two members make one body, as RFC 1952 allows.
  ASSERT_EQ(GzipDecompress(packed + GzipForTest("tail"), text.size() + 4, out), GunzipResult::kOk);
  EXPECT_EQ(out, text + "tail");

  EXPECT_EQ(GzipDecompress(packed, text.size() - 1, out), GunzipResult::kTooLarge);
  EXPECT_EQ(GzipDecompress(GzipForTest(std::string(16u << 20, 'z')), 1u << 20, out), GunzipResult::kTooLarge);
  EXPECT_LE(out.size(), 1u << 20);

  std::string flipped = packed;
  flipped[flipped.size() - 6] ^= 0x01;  // the CRC no longer matches
  const std::string cases[] = {
      "",
      "not gzip at all",
      packed.substr(0, packed.size() / 2),
      packed.substr(0, packed.size() - 1),
      packed + "garbage",
      flipped,
  };
  for (const std::string& bad : cases) EXPECT_EQ(GzipDecompress(bad, 1u << 26, out), GunzipResult::kMalformed);

  // And what the library packs, zlib reads.
  std::string ours;
  ASSERT_TRUE(GzipCompress(text, ours));
  std::string back;
  ASSERT_TRUE(netkit_test::GunzipForTest(ours, back));
  EXPECT_EQ(back, text);
  ASSERT_TRUE(GzipCompress("", ours));
  ASSERT_TRUE(netkit_test::GunzipForTest(ours, back));
  EXPECT_EQ(back, "");
}

}  // namespace
}  // namespace netkit
