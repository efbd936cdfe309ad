# The interface languages and their string tables (GTK-free, so the tool can link them).
zuno_module(strings
  SOURCES
    src/ui/strings/languages.cpp
    src/ui/strings/plural_rules.cpp
    src/ui/strings/message_text.cpp
    src/ui/strings/strings.cpp
    src/ui/strings/localized_message.cpp
    src/ui/strings/format.cpp
    src/ui/strings/credit_caption.cpp
    src/ui/strings/strings_en.cpp
    src/ui/strings/strings_ar.cpp
    src/ui/strings/strings_de.cpp
    src/ui/strings/strings_fr.cpp
    src/ui/strings/strings_es.cpp
    src/ui/strings/strings_it.cpp
    src/ui/strings/strings_pt.cpp
    src/ui/strings/strings_ru.cpp
    src/ui/strings/strings_el.cpp
  DEPS zuno_records zuno_base PkgConfig::GLIB
  TESTS
    tests/ui/strings/strings_test.cpp
    tests/ui/strings/format_test.cpp
    tests/ui/strings/credit_caption_test.cpp
)
