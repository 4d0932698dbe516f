# Code that no frame runs, optimised for size: the backups and their records, the restore, the
# settings file and its values, the language files, the data folder, binding to the host, and
# the seam's files (its hash, in platform/content_hasher.cpp, keeps its speed). The frame's own
# code keeps the build's optimisation. Every release build reads this one list: the DLL's, and
# native-bench's, whose instruction counts are thus those of the DLL's code.
set(varleck_cold_sources
    app/plugin.cpp backup/backup.cpp backup/backup_marks.cpp backup/backup_record.cpp
    backup/numbering.cpp backup/record_lines.cpp backup/restore.cpp backup/restore_journal.cpp
    backup/restore_plan.cpp
    backup/restore_steps.cpp backup/retention.cpp backup/saves_folder.cpp backup/tree.cpp
    host/binding.cpp host/data_folder.cpp platform/content_hash.cpp platform/win32_files.cpp
    settings/language.cpp settings/settings_file.cpp settings/settings_parse.cpp
    text/language_file.cpp)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set_source_files_properties(${varleck_cold_sources} PROPERTIES COMPILE_OPTIONS -Os)
endif()
