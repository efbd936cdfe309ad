// Implemented with the PCRE2 wrapper.
