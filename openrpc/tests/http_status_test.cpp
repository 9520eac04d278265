/*
 * Pins the texts of HTTP status codes: status_text puts the number before the phrase, with a fixed
 * placeholder where there is none, while reason_phrase gives the phrase alone or a result that
 * tests false.
 */
#include <openrpc/transport/http_status.hpp>

#include <gtest/gtest.h>

namespace {

TEST(HttpStatusTest, StatusTextUsesTheRegistryNames) {
  struct Case {
    int status;
    const char* text;
  };
  // 413 and 422 expect the names of RFC 9110, not the older "Payload Too Large" and "Unprocessable
  // Entity".
  const Case cases[] = {
      {100, "100 Continue"},
      {103, "103 Early Hints"},
      {200, "200 OK"},
      {203, "203 Non-Authoritative Information"},
      {207, "207 Multi-Status"},
      {226, "226 IM Used"},
      {308, "308 Permanent Redirect"},
      {404, "404 Not Found"},
      {413, "413 Content Too Large"},
      {414, "414 URI Too Long"},
      {416, "416 Range Not Satisfiable"},
      {418, "418 I'm a teapot"},
      {421, "421 Misdirected Request"},
      {422, "422 Unprocessable Content"},
      {425, "425 Too Early"},
      {431, "431 Request Header Fields Too Large"},
      {451, "451 Unavailable For Legal Reasons"},
      {500, "500 Internal Server Error"},
      {505, "505 HTTP Version Not Supported"},
      {511, "511 Network Authentication Required"},
      // Codes without a phrase.
      {0, "0 <unknown status code>"},
      {199, "199 <unknown status code>"},
      {306, "306 <unknown status code>"},
      {420, "420 <unknown status code>"},
      {509, "509 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const Case& c : cases) {
    // Both texts begin with the number, so a failure names its case without a trace.
    EXPECT_EQ(openrpc::status_text(c.status), c.text);
  }
}

TEST(HttpStatusTest, ReasonPhraseIsAbsentOnlyForUnregisteredCodes) {
  EXPECT_EQ(openrpc::reason_phrase(502), "Bad Gateway");
  EXPECT_EQ(openrpc::reason_phrase(511), "Network Authentication Required");
  EXPECT_EQ(openrpc::reason_phrase(100), "Continue");
  // 512 lies just past 511, the highest code with a phrase here; -404 must not be looked up as
  // 404.
  EXPECT_FALSE(openrpc::reason_phrase(512));
  EXPECT_FALSE(openrpc::reason_phrase(-404));
}

}  // namespace
