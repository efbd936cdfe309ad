# The platform layer's text: UTF-8/UTF-16 helpers, shared texts, first-of-key lists, Base64, URLs
# (parsing, normal form, percent coding) and the ECMAScript-flavoured regex wrapper.
zuno_module(base_text
  SOURCES
    src/base/text.cpp
    src/base/regex.cpp
    src/base/base64.cpp
    src/base/shared_text.cpp
    src/base/url.cpp
  DEPS PkgConfig::GLIB PkgConfig::PCRE2 simdjson::simdjson
  TESTS
    tests/base/text_test.cpp
    tests/base/base64_test.cpp
    tests/base/regex_test.cpp
    tests/base/shared_text_test.cpp
    tests/base/first_of_key_test.cpp
    tests/base/url_test.cpp
)
