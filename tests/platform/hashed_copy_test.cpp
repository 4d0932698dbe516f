// The hashed copy and the read of a file's facts through the real seam, on real files; where
// Windows fails and Wine does not (a full disk, a flush that fails), through its table of calls.

#include "platform/content_hasher.h"
#include "platform/platform.h"
#include "platform/win32_calls.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HashedCopy : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("varleck-hashed-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        use_win32_calls({});
        for (const auto& item : fs::recursive_directory_iterator(root))
            SetFileAttributesW(item.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(root);
    }
    // Bytes that differ from piece to piece, so that a piece copied twice or left out shows.
    static std::string bytes_of(size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        return bytes;
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path file = root / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    static ContentHash one_shot(const std::string& bytes) {
        XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
        return {hash.high64, hash.low64};
    }
    static FILETIME written_time(const fs::path& file) {
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        FILETIME written{};
        GetFileTime(handle, nullptr, nullptr, &written);
        CloseHandle(handle);
        return written;
    }
};

// As `xxhsum -H2` (xxHash 0.8.1) prints the hashes of "" and "abc".
TEST_F(HashedCopy, TheHashIsXxh3Of128Bits) {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {{"", "99aa06d3014798d86001c324468d497f"},
                 {"abc", "06b05ab6733a618578af5f94892f3950"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fs::path file = write("known.sav", c.bytes);
        FileFacts facts;
        std::error_code error;
        ASSERT_TRUE(platform_read_file_facts(to_path(file), facts, error)) << error.value();
        EXPECT_EQ(content_hash_text(facts.hash), c.text);
        EXPECT_EQ(content_hash_text(one_shot(c.bytes)), c.text);
        fs::remove(file);
    }
}

// With AVX2 where the processor has it and with SSE2 alone, in pieces of any size, the hash
// is xxHash's own of the whole.
TEST_F(HashedCopy, BothWaysOfHashingGiveXxh3) {
    const std::string bytes = bytes_of(300000);
    for (size_t size : {0, 1, 240, 241, 1024, 1025, 65536, 300000}) {
        for (size_t piece : {1, 7, 64, 1000, 65536}) {
            SCOPED_TRACE(std::to_string(size) + " bytes in pieces of " + std::to_string(piece));
            ContentHasher vector_units, sse2_alone(false);
            for (size_t at = 0; at < size; at += piece) {
                vector_units.add(bytes.data() + at, std::min(piece, size - at));
                sse2_alone.add(bytes.data() + at, std::min(piece, size - at));
            }
            ContentHash whole = one_shot(bytes.substr(0, size));
            EXPECT_EQ(vector_units.hash(), whole);
            EXPECT_EQ(sse2_alone.hash(), whole);
        }
    }
}

#if VARLECK_HASH_AVX2
// The hasher's own question of the processor answers as the compiler's table of processor
// models does.
TEST(ContentHasherProcessor, Avx2AsTheCompilerSeesIt) {
    __builtin_cpu_init();
    EXPECT_EQ(avx2_usable(), __builtin_cpu_supports("avx2") != 0);
}
#endif

// Around each of XXH3's own lengths (16, 128, 240 bytes, its 256-byte buffer, its 1 KB
// stripes) and the copy's 64 KB pieces, and over many pieces.
TEST_F(HashedCopy, TheCopyHasTheSameBytesAndTheirHash) {
    for (size_t size : {0, 1, 16, 17, 128, 129, 240, 241, 256, 257, 1024, 1025, 65535, 65536, 65537,
                        131072, 1000003}) {
        SCOPED_TRACE(size);
        std::string bytes = bytes_of(size);
        fs::path from = write("slot.sav", bytes), to = root / "copy.sav";
        FileFacts facts, read;
        std::error_code error;
        ASSERT_TRUE(platform_copy_file_hashed(to_path(from), to_path(to), false, facts, error))
            << error.value();
        EXPECT_EQ(file_text(to_path(to)), bytes);
        EXPECT_EQ(facts.size, size);
        EXPECT_EQ(facts.hash, one_shot(bytes));
        ASSERT_TRUE(platform_read_file_facts(to_path(from), read, error)) << error.value();
        EXPECT_EQ(read.size, size);
        EXPECT_EQ(read.hash, facts.hash);
        EXPECT_EQ(read.written, facts.written);
        fs::remove(from);
        fs::remove(to);
    }
}

TEST_F(HashedCopy, TheCopyKeepsTheLastWriteTimeAndTheReadOnlyMark) {
    fs::path from = write("slot.sav", "save"), to = root / "copy.sav";
    // 2024-02-29 13:14:15.5 UTC, in 100 ns since 1601.
    SYSTEMTIME moment{2024, 2, 4, 29, 13, 14, 15, 500};
    FILETIME written{};
    ASSERT_TRUE(SystemTimeToFileTime(&moment, &written));
    HANDLE handle =
        CreateFileW(from.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &written));
    CloseHandle(handle);
    ASSERT_TRUE(SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_READONLY));
    FILETIME source_written = written_time(from);
    ASSERT_EQ(CompareFileTime(&written, &source_written), 0);

    FileFacts facts;
    std::error_code error;
    ASSERT_TRUE(platform_copy_file_hashed(to_path(from), to_path(to), true, facts, error))
        << error.value();
    FILETIME copied = written_time(to);
    EXPECT_EQ(CompareFileTime(&written, &copied), 0);
    EXPECT_NE(GetFileAttributesW(to.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(facts.written, (UtcTime{2024, 2, 29, 13, 14, 15}));
    EXPECT_EQ(file_text(to_path(to)), "save");
}

// A game, launcher or cloud client that writes a save lets others read it; the copy then
// reads it as it is.
TEST_F(HashedCopy, ASourceOpenForWritingIsCopied) {
    fs::path from = root / "slot.sav", to = root / "copy.sav";
    const std::string bytes = bytes_of(70000);
    HANDLE writer =
        CreateFileW(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writer, bytes.data(), 70000, &written, nullptr));
    ASSERT_EQ(written, 70000u);
    FileFacts facts;
    std::error_code error;
    EXPECT_TRUE(platform_copy_file_hashed(to_path(from), to_path(to), false, facts, error))
        << error.value();
    CloseHandle(writer);
    EXPECT_EQ(file_text(to_path(to)), bytes);
    EXPECT_EQ(facts.hash, one_shot(bytes));
}

// A program that holds the save without sharing it is waited for a few times within 200 ms:
// one that lets go in time does not fail the copy, one that holds on does, with the system's
// sharing violation and no copy left.
TEST_F(HashedCopy, ASourceHeldWithoutSharingIsWaitedForAWhile) {
    struct Case {
        const char* what;
        int held_ms;
        bool copied;
    } cases[] = {{"let go after 60 ms", 60, true}, {"held on", 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path from = write("slot.sav", "save"), to = root / "copy.sav";
        HANDLE holder =
            CreateFileW(from.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        ASSERT_EQ(CreateFileW(from.c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        std::thread letting_go([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.held_ms));
            CloseHandle(holder);
        });
        FileFacts facts;
        std::error_code error;
        bool copied = platform_copy_file_hashed(to_path(from), to_path(to), false, facts, error);
        letting_go.join();
        EXPECT_EQ(copied, c.copied) << error.value();
        EXPECT_EQ(fs::exists(to), c.copied);
        if (!c.copied) {
            EXPECT_EQ(error.value(), ERROR_SHARING_VIOLATION);
        }
        fs::remove(from);
        fs::remove(to);
    }
}

TEST_F(HashedCopy, AnExistingTargetIsNeverReplaced) {
    fs::path from = write("slot.sav", "new save"), to = write("copy.sav", "older copy");
    FileFacts facts;
    std::error_code error;
    EXPECT_FALSE(platform_copy_file_hashed(to_path(from), to_path(to), false, facts, error));
    EXPECT_EQ(error.value(), ERROR_FILE_EXISTS);
    EXPECT_EQ(file_text(to_path(to)), "older copy");
    EXPECT_EQ(file_text(to_path(from)), "new save");
}

TEST_F(HashedCopy, AMissingSourceIsNotFoundAndMakesNoCopy) {
    FileFacts facts;
    std::error_code error;
    EXPECT_FALSE(platform_copy_file_hashed(to_path(root / "gone.sav"), to_path(root / "copy.sav"),
                                           false, facts, error));
    EXPECT_TRUE(platform_is_not_found(error)) << error.value();
    EXPECT_FALSE(fs::exists(root / "copy.sav"));
    EXPECT_FALSE(platform_read_file_facts(to_path(root / "gone.sav"), facts, error));
    EXPECT_TRUE(platform_is_not_found(error)) << error.value();
}

// Windows' answers that Wine does not give here: a disk that fills up after the first piece
// (ERROR_DISK_FULL), a flush that fails on a removable drive pulled out (ERROR_DEVICE_NOT
// CONNECTED). Each leaves no copy and says why; a flush, when asked, comes after the last
// byte.
struct FailingWrites {
    static inline int writes_left;
    static inline DWORD write_error, flush_error;
    static inline std::vector<LONGLONG> flushed_sizes;
    static BOOL WINAPI write(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written,
                             LPOVERLAPPED overlapped) {
        if (writes_left-- == 0) {
            SetLastError(write_error);
            return FALSE;
        }
        return WriteFile(file, bytes, size, written, overlapped);
    }
    static BOOL WINAPI flush(HANDLE file) {
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        flushed_sizes.push_back(size.QuadPart);
        if (flush_error) {
            SetLastError(flush_error);
            return FALSE;
        }
        return FlushFileBuffers(file);
    }
    static void use(int writes, DWORD write_fails_with, DWORD flush_fails_with) {
        writes_left = writes, write_error = write_fails_with, flush_error = flush_fails_with;
        flushed_sizes.clear();
        Win32Calls calls;
        calls.write_file = write;
        calls.flush_file_buffers = flush;
        use_win32_calls(calls);
    }
};

TEST_F(HashedCopy, AFailedCopyLeavesNoCopyAndSaysWhy) {
    const std::string bytes = bytes_of(200000); // four pieces
    struct Case {
        const char* what;
        int writes;
        DWORD write_error, flush_error;
        bool flush;
        DWORD error;
        std::vector<LONGLONG> flushed_sizes;
    } cases[] = {
        {"the disk full after the first piece", 1, ERROR_DISK_FULL, 0, true, ERROR_DISK_FULL, {}},
        {"the flush failing",
         -1,
         0,
         ERROR_DEVICE_NOT_CONNECTED,
         true,
         ERROR_DEVICE_NOT_CONNECTED,
         {200000}},
        {"flushed after the last byte", -1, 0, 0, true, 0, {200000}},
        {"not flushed unless asked", -1, 0, 0, false, 0, {}},
    };
    fs::path from = write("slot.sav", bytes), to = root / "copy.sav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingWrites::use(c.writes, c.write_error, c.flush_error);
        FileFacts facts;
        std::error_code error;
        bool copied = platform_copy_file_hashed(to_path(from), to_path(to), c.flush, facts, error);
        use_win32_calls({});
        EXPECT_EQ(copied, c.error == 0);
        EXPECT_EQ(error.value(), static_cast<int>(c.error));
        EXPECT_EQ(FailingWrites::flushed_sizes, c.flushed_sizes);
        EXPECT_EQ(fs::exists(to), copied);
        EXPECT_EQ(file_text(to_path(to)), copied ? bytes : "");
        EXPECT_EQ(file_text(to_path(from)), bytes);
        fs::remove(to);
    }
}

// The backup record: with `flush`, its bytes are on the disk before the call returns.
TEST_F(HashedCopy, ACreatedFileIsFlushedWhenAsked) {
    for (bool flush : {false, true}) {
        SCOPED_TRACE(flush);
        FailingWrites::use(-1, 0, 0);
        fs::path file = root / "record.txt";
        EXPECT_TRUE(platform_create_file(to_path(file), "record", 6, flush));
        use_win32_calls({});
        EXPECT_EQ(FailingWrites::flushed_sizes,
                  flush ? std::vector<LONGLONG>{6} : std::vector<LONGLONG>{});
        EXPECT_EQ(file_text(to_path(file)), "record");
        fs::remove(file);
    }
}

// A hard link is a second name of one file: its entry says so, with the size and time that the
// hashed copy reads; a name that is there already is refused, and a volume's refusal comes back
// as Windows gives it (Wine links wherever Unix does, FAT32 and shares included).
TEST_F(HashedCopy, AHardLinkIsASecondNameOfOneFile) {
    fs::path file = write("a.sav", bytes_of(70000)), link = root / "b.sav";
    std::error_code error;
    ASSERT_TRUE(platform_create_hard_link(to_path(link), to_path(file), error)) << error.value();
    FileEntryFacts entry;
    FileFacts read;
    uint32_t names = 0;
    ASSERT_TRUE(platform_file_entry(to_path(link), entry, error)) << error.value();
    ASSERT_TRUE(platform_file_names(to_path(link), names, error)) << error.value();
    ASSERT_TRUE(platform_read_file_facts(to_path(file), read, error));
    EXPECT_EQ(names, 2u);
    EXPECT_EQ(entry.size, 70000u);
    EXPECT_EQ(entry.written, read.written);
    EXPECT_FALSE(platform_create_hard_link(to_path(link), to_path(file), error));
    EXPECT_EQ(fs::file_size(link), 70000u);

    Win32Calls calls = win32_calls;
    calls.create_hard_link = [](LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES) -> BOOL {
        SetLastError(ERROR_TOO_MANY_LINKS);
        return FALSE;
    };
    use_win32_calls(calls);
    EXPECT_FALSE(platform_create_hard_link(to_path(root / "c.sav"), to_path(file), error));
    EXPECT_EQ(error.value(), 1142);
    EXPECT_FALSE(fs::exists(root / "c.sav"));
}

} // namespace
