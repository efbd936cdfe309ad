# Writes OUTPUT: a C++ source defining zuno::server::migrationScripts() with the text of every
# SQL file in SQL_DIR, in name order. Run by the build whenever a file there changes.
file(GLOB sql_files ${SQL_DIR}/*.sql)
list(SORT sql_files)
set(body "")
foreach(f ${sql_files})
  get_filename_component(name ${f} NAME)
  file(READ ${f} text)
  string(APPEND body "        {\"${name}\", R\"zunosql(${text})zunosql\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from server/sql by server/embed_sql.cmake.\n#include \"migrations.h\"\n\nnamespace zuno::server {\n\nconst std::vector<std::pair<std::string, std::string>>& migrationScripts() {\n    static const std::vector<std::pair<std::string, std::string>> scripts{\n${body}    };\n    return scripts;\n}\n\n}  // namespace zuno::server\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
