#include "harness/harness.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::atomic<int> s_scenario_count;
// The plug-in is one module per process: a second scenario would share it with the first.
bool s_scenario_alive;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("scenario: " + what + " (error " + std::to_string(GetLastError()) +
                             ")");
}

std::filesystem::path new_scenario_folder() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::filesystem::path program(exe);
    auto name = program.stem().string() + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++s_scenario_count);
    auto folder = binary_folder().parent_path() / "scenarios" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

std::filesystem::path binary_folder() {
    // A stand-in game copied into a game's folder, to be the program that runs there, is told
    // where the build's programs are.
    wchar_t named[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"VARLECK_BINARY_FOLDER", named, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return std::filesystem::path(named);
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return std::filesystem::path(exe).parent_path();
}

std::filesystem::path plugin_path() {
    return binary_folder() / "Varleck.asi";
}

std::filesystem::path host_path(const std::string& variant) {
    return binary_folder() / "hosts" / variant / "ViceHook.dll";
}

std::filesystem::path vise_menu_path() {
    return binary_folder() / "vise-menu" / "vise-menu.asi";
}

void Scenario::load_vise_menu() {
    if (vise_module) return;
    auto copy = root / "vise-menu.asi";
    // MinGW's copy_file does not overwrite, whatever the options say.
    std::filesystem::remove(copy);
    std::filesystem::copy_file(vise_menu_path(), copy);
    vise_module = LoadLibraryW(copy.c_str());
    if (!vise_module) fail("cannot load " + copy.string());
    auto getter = reinterpret_cast<ViseMenuControlGetter>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(vise_module), "vise_menu_sim_control")));
    if (!getter) fail("VISE Menu has no control record");
    vise_control = getter();
}

void Scenario::unload_vise_menu() {
    if (!vise_module) return;
    FreeLibrary(static_cast<HMODULE>(vise_module));
    vise_module = nullptr;
    vise_control = nullptr;
}

const ViseMenuControl& Scenario::vise_menu() const {
    if (!vise_control) throw std::logic_error("scenario: VISE Menu is not loaded");
    return *vise_control;
}

std::filesystem::path shipped_icons_folder() {
    return std::filesystem::path(VARLECK_ASSETS_DIR) / "icons-default";
}

void remove_long_folder(const std::wstring& folder) {
    const std::wstring long_form = L"\\\\?\\";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((long_form + folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_long_folder(path);
            else
                DeleteFileW((long_form + path).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW((long_form + folder).c_str());
}

std::string read_file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> log_messages(const std::string& log) {
    std::vector<std::string> messages;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find("\r\n", start);
        std::string line = log.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? log.size() : end + 2;
        // "2026-12-20 21:05:00  " is 21 characters.
        bool stamped = line.size() >= 21 && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
                       line[13] == ':' && line[16] == ':' && line.compare(19, 2, "  ") == 0;
        messages.push_back(stamped && end != std::string::npos ? line.substr(21)
                                                               : "malformed: " + line);
    }
    return messages;
}

Scenario::Scenario(ScenarioOptions chosen) : options(std::move(chosen)) {
    if (s_scenario_alive) throw std::logic_error("scenario: only one at a time per process");
    s_scenario_alive = true;
    root = options.folder.empty() ? new_scenario_folder() : options.folder;
    std::filesystem::create_directories(root);
    simulated_system = {};
    simulated_system.window_width = options.window_width;
    simulated_system.window_height = options.window_height;
}

Scenario::~Scenario() {
    s_scenario_alive = false;
    unload();
    unload_copy();
    unload_vise_menu();
    if (host_module) FreeLibrary(static_cast<HMODULE>(host_module));
    if (!options.keep_folder) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
}

void Scenario::start() {
    if (options.install_icons) {
        auto icons = data_folder() / "icons-default";
        std::filesystem::create_directories(icons);
        for (const auto& entry : std::filesystem::directory_iterator(shipped_icons_folder()))
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(), icons / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
    }
    if (!options.ini.empty()) {
        std::filesystem::create_directories(data_folder());
        std::ofstream(data_folder() / "Varleck.ini", std::ios::binary) << options.ini;
    }
    if (!options.host.empty()) {
        auto host_copy = root / "ViceHook.dll";
        std::filesystem::copy_file(host_path(options.host), host_copy,
                                   std::filesystem::copy_options::overwrite_existing);
        host_module = LoadLibraryW(host_copy.c_str());
        if (!host_module) fail("cannot load " + host_copy.string());
        auto getter = reinterpret_cast<SimHostControlGetter>(reinterpret_cast<void*>(
            GetProcAddress(static_cast<HMODULE>(host_module), "vicehook_sim_control")));
        if (!getter) fail("the host has no control record");
        control = getter();
        *control->game = options.game;
    }
    reload();
}

void Scenario::start_story() {
    start();
    run_frames(2);
    run_for(1000);
}

void Scenario::load_another_story() {
    game().story_present = 0;
    run_for(4000);
    game().story_present = 1;
    run_for(3000);
}

void Scenario::reload() {
    unload();
    auto path = options.plugin.empty() ? plugin_path() : options.plugin;
    plugin = LoadLibraryW(path.c_str());
    if (!plugin) fail("cannot load " + path.string());
    redirect_system_imports(plugin);
}

void Scenario::load_copy(const std::filesystem::path& path) {
    unload_copy();
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(options.plugin.empty() ? plugin_path() : options.plugin, path,
                               std::filesystem::copy_options::overwrite_existing);
    plugin_copy = LoadLibraryW(path.c_str());
    if (!plugin_copy) fail("cannot load " + path.string());
    redirect_system_imports(plugin_copy);
}

void Scenario::unload_copy() {
    if (!plugin_copy) return;
    FreeLibrary(static_cast<HMODULE>(plugin_copy));
    plugin_copy = nullptr;
}

void Scenario::unload() {
    if (!plugin) return;
    FreeLibrary(static_cast<HMODULE>(plugin));
    plugin = nullptr;
}

void Scenario::run_frames(int count) {
    for (int i = 0; i < count; ++i) {
        simulated_system.now_ms += options.frame_ms;
        if (control) control->run_frame(simulated_system.now_ms);
    }
}

void Scenario::run_for(uint64_t ms) {
    uint64_t end = simulated_system.now_ms + ms;
    while (simulated_system.now_ms < end) run_frames(1);
}

void Scenario::advance_clock(uint64_t ms) {
    simulated_system.now_ms += ms;
}

SimGame& Scenario::game() {
    if (!control) throw std::logic_error("scenario: no host, so no game");
    return *control->game;
}

const SimGame& Scenario::game() const {
    if (!control) throw std::logic_error("scenario: no host, so no game");
    return *control->game;
}

void Scenario::send_key(uint32_t key, bool is_up, bool was_down, bool own_thread) {
    if (control) control->send_key(key, was_down, is_up, own_thread);
}

void Scenario::press_key(uint32_t key) {
    send_key(key, false);
    send_key(key, true);
    run_frames(1);
}

void Scenario::set_pad(uint16_t buttons, bool connected) {
    if (control) control->set_pad(buttons, connected);
}

std::vector<HostCall> Scenario::calls() const {
    if (!control) return {};
    size_t count = 0;
    const HostCall* first = control->calls(&count);
    return {first, first + count};
}

std::vector<HostCall> Scenario::calls_in_frame(uint64_t frame) const {
    std::vector<HostCall> found;
    if (!control) return found;
    size_t count = 0;
    const HostCall* first = control->calls(&count);
    // Calls are recorded in frame order: the frame's run is found from the end, without a
    // copy of everything recorded since the start.
    size_t end = count;
    while (end > 0 && first[end - 1].frame > frame) --end;
    size_t begin = end;
    while (begin > 0 && first[begin - 1].frame == frame) --begin;
    found.assign(first + begin, first + end);
    return found;
}

std::vector<HostCall> Scenario::last_frame_calls() const {
    return control ? calls_in_frame(control->frame()) : std::vector<HostCall>{};
}

void Scenario::clear_calls() {
    if (control) control->clear_calls();
}

std::vector<std::string> Scenario::notifications() const {
    std::vector<std::string> texts;
    for (const HostCall& call : calls())
        if (call.kind == HostCallKind::show_notification) texts.push_back(call.text);
    return texts;
}

std::vector<HostCall> Scenario::last_frame_drawing() const {
    std::vector<HostCall> drawing;
    for (const HostCall& call : last_frame_calls())
        if (call.kind == HostCallKind::draw_rect || call.kind == HostCallKind::draw_text ||
            call.kind == HostCallKind::draw_image)
            drawing.push_back(call);
    return drawing;
}

std::vector<SimTexture> Scenario::textures() const {
    if (!control) return {};
    size_t count = 0;
    const SimTexture* first = control->textures(&count);
    return {first, first + count};
}

std::string Scenario::log() const {
    return read_file_bytes(data_folder() / "Varleck.log");
}

std::vector<std::string> Scenario::log_lines() const {
    return log_messages(log());
}

std::vector<std::string> Scenario::log_after_start() const {
    std::vector<std::string> lines = log_lines();
    auto icons = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.size() > 6 && line.compare(line.size() - 6, 6, " icons") == 0;
    });
    if (icons == lines.end()) return lines;
    return {icons + 1, lines.end()};
}

int run_exit_child(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[1], "--exit-child") != 0) return -1;
    ScenarioOptions options;
    options.host = argv[3];
    options.folder = std::filesystem::path(argv[2]) / "game";
    options.keep_folder = true;
    auto* scenario = new Scenario(options); // never destroyed: the process exits under it
    scenario->start();
    scenario->run_frames(30);
    auto journal = std::filesystem::path(argv[2]) / "journal.txt";
    scenario->host().set_journal(journal.c_str());
    scenario->run_frames(1);
    std::ofstream(journal, std::ios::app | std::ios::binary) << "exiting\n";
    ExitProcess(0);
}

namespace {

// A program started with its standard input, output and error on pipes of ours.
struct StartedProgram {
    HANDLE process = nullptr, input = nullptr, output = nullptr;
};

bool start_program(const std::filesystem::path& program, const std::wstring& arguments,
                   const std::vector<std::wstring>& environment, StartedProgram& started) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write;
    CreatePipe(&in_read, &in_write, &inherit, 0);
    CreatePipe(&out_read, &out_write, &inherit, 0);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    // This process's environment, but for the variables that `environment` sets anew.
    auto set_anew = [&](std::wstring_view entry) {
        std::wstring_view name = entry.substr(0, entry.find(L'=', 1));
        return std::any_of(environment.begin(), environment.end(), [&](const std::wstring& each) {
            return each.size() > name.size() && each[name.size()] == L'=' &&
                   CompareStringOrdinal(each.data(), static_cast<int>(name.size()), name.data(),
                                        static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
        });
    };
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (wchar_t* all = strings; *all; all += wcslen(all) + 1)
        if (!set_anew(all)) block += std::wstring(all) + L'\0';
    FreeEnvironmentStringsW(strings);
    for (const std::wstring& entry : environment) block += entry + L'\0';
    block += L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
    // Under load, Wine now and then fails to start a program (seen in the kill tests, which
    // start one some fifty times in a row); a moment later it starts.
    bool ran = false;
    for (int attempt = 0; !ran && attempt < 10; ++attempt) {
        if (attempt > 0) Sleep(100);
        ran = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
    }
    CloseHandle(in_read);
    CloseHandle(out_write);
    if (!ran) {
        CloseHandle(in_write);
        CloseHandle(out_read);
        return false;
    }
    CloseHandle(process.hThread);
    started = {process.hProcess, in_write, out_read};
    return true;
}

void write_input(StartedProgram& started, const std::string& input) {
    DWORD written = 0;
    WriteFile(started.input, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
}

void close_input(StartedProgram& started) {
    if (started.input) CloseHandle(started.input);
    started.input = nullptr;
}

// Appends what the program writes until its output ends in `until` (never, when empty) or it
// has closed its end; false in the second case. A console program's lines end in CR LF; the
// tests read them as lines.
bool read_output(StartedProgram& started, std::string& output, const std::string& until) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(started.output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        output.append(buffer, got);
        std::erase(output, '\r');
        if (!until.empty() && output.ends_with(until)) return true;
    }
    return false;
}

uint32_t ended_status(StartedProgram& started) {
    close_input(started);
    CloseHandle(started.output);
    WaitForSingleObject(started.process, 120'000);
    DWORD status = ~0u;
    GetExitCodeProcess(started.process, &status);
    CloseHandle(started.process);
    return status;
}

} // namespace

ProgramRun run_program(const std::filesystem::path& program, const std::wstring& arguments,
                       const std::string& input, const std::vector<std::wstring>& environment) {
    StartedProgram started;
    if (!start_program(program, arguments, environment, started))
        return {~0u, "cannot start " + program.string()};
    write_input(started, input);
    close_input(started);
    ProgramRun run{};
    read_output(started, run.output, "");
    run.status = ended_status(started);
    return run;
}

HeldInputRun run_program_holding_input(const std::filesystem::path& program,
                                       const std::wstring& arguments, const std::string& input,
                                       const std::string& prompt,
                                       const std::vector<std::wstring>& environment) {
    StartedProgram started;
    if (!start_program(program, arguments, environment, started))
        return {{~0u, "cannot start " + program.string()}, false};
    write_input(started, input);
    HeldInputRun held{};
    if (read_output(started, held.run.output, prompt)) {
        // Printing the prompt and ending is not waiting: a program that reads no line ends now.
        held.waited = WaitForSingleObject(started.process, 1000) == WAIT_TIMEOUT;
        write_input(started, "\r\n");
        close_input(started);
        read_output(started, held.run.output, "");
    }
    held.run.status = ended_status(started);
    return held;
}

std::vector<std::string> host_calls_at_process_exit(const std::string& variant) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    auto folder = new_scenario_folder();
    ProgramRun child = run_program(exe, L"--exit-child \"" + folder.wstring() + L"\" " +
                                            std::filesystem::path(variant).wstring());
    if (child.status == ~0u) fail("cannot start the child process");
    if (child.status != 0) fail("the child process exited with " + std::to_string(child.status));
    std::vector<std::string> names;
    std::istringstream journal(read_file_bytes(folder / "journal.txt"));
    bool exiting = false, ran = false;
    for (std::string line; std::getline(journal, line);) {
        ran |= line == "scriptWait";
        if (exiting) names.push_back(line);
        exiting |= line == "exiting";
    }
    if (!ran || !exiting) fail("the child's journal shows no frame or no exit");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return names;
}
