#pragma once
// The Windows functions through which the seam opens, copies, links, writes, flushes,
// identifies, lists, marks, moves and removes files, asks for free space, names errors, finds
// modules and asks for the user interface's languages, as one table. The DLL keeps Windows' own.
// The seam's tests (tests/platform) put stand-ins in their place to make Windows answer as it
// does where Wine does not: a sharing violation, a full disk, a stale listing, an empty folder
// that lists as an error, a volume with 128-bit file ids, a read-only file or folder, a message in
// another language, a display language installed as a language pack. The restore program's kill
// switch counts the calls that change the disk through it. Only win32*.cpp, those tests and
// the restore program include this header.

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

// A file whose data is not on this device: reading it downloads it, or fails offline. Cloud
// clients mark their placeholders so; older headers lack the name.
#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS 0x00400000
#endif

struct Win32Calls {
    decltype(&CreateFileW) create_file = CreateFileW;
    decltype(&CreateDirectoryW) create_directory = CreateDirectoryW;
    decltype(&CreateHardLinkW) create_hard_link = CreateHardLinkW;
    decltype(&MoveFileExW) move_file = MoveFileExW;
    decltype(&WriteFile) write_file = WriteFile;
    decltype(&WritePrivateProfileStringW) write_private_profile_string = WritePrivateProfileStringW;
    decltype(&FlushFileBuffers) flush_file_buffers = FlushFileBuffers;
    decltype(&GetFileInformationByHandleEx) get_file_information_by_handle_ex =
        GetFileInformationByHandleEx;
    decltype(&GetFileAttributesW) get_file_attributes = GetFileAttributesW;
    decltype(&SetFileAttributesW) set_file_attributes = SetFileAttributesW;
    decltype(&DeleteFileW) delete_file = DeleteFileW;
    decltype(&RemoveDirectoryW) remove_directory = RemoveDirectoryW;
    decltype(&FindFirstFileExW) find_first_file = FindFirstFileExW;
    decltype(&FindNextFileW) find_next_file = FindNextFileW;
    decltype(&GetDiskFreeSpaceExW) get_disk_free_space = GetDiskFreeSpaceExW;
    decltype(&FormatMessageW) format_message = FormatMessageW;
    decltype(&K32EnumProcessModules) enum_process_modules = K32EnumProcessModules;
    decltype(&GetUserDefaultUILanguage) get_user_default_ui_language = GetUserDefaultUILanguage;
    decltype(&GetUserPreferredUILanguages) get_user_preferred_ui_languages =
        GetUserPreferredUILanguages;
};

// What the seam calls; owned by win32_files.cpp.
extern const Win32Calls& win32_calls;
// For the seam's tests: the functions to call from now on. Any thread but the seam's callers'.
void use_win32_calls(const Win32Calls& calls);
