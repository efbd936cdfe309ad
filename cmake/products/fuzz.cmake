# Fuzz targets (clang's libFuzzer), built only in a tree configured with -DZUNO_FUZZ=ON, which
# scripts/fuzz.sh sets up. Each links the one module it exercises; those modules are compiled
# with the same coverage and sanitizer flags.
if(NOT ZUNO_FUZZ)
  return()
endif()

function(zuno_fuzz_target name module)
  add_executable(zuno_${name} ${PROJECT_SOURCE_DIR}/fuzz/${name}.cpp)
  target_link_libraries(zuno_${name} PRIVATE ${module})
  target_link_options(zuno_${name} PRIVATE -fsanitize=fuzzer)
endfunction()

zuno_fuzz_target(m3u_parser_fuzz zuno_m3u)
zuno_fuzz_target(xtream_decoder_fuzz zuno_xtream)
zuno_fuzz_target(json_fuzz zuno_json)
zuno_fuzz_target(metadata_answer_fuzz zuno_metadata)
zuno_fuzz_target(sealed_payload_fuzz zuno_sync_client)
zuno_fuzz_target(sync_pull_reply_fuzz zuno_sync_client)
zuno_fuzz_target(pairing_reply_fuzz zuno_sync_client)
target_link_libraries(zuno_pairing_reply_fuzz PRIVATE zuno_test_clock)
zuno_fuzz_target(xmltv_parser_fuzz zuno_xmltv)
zuno_fuzz_target(utf8_decoder_fuzz zuno_base_text)
