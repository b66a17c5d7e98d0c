// pipe_relay.exe PROGRAM [ARGUMENTS...]: starts PROGRAM the way a Windows GUI
// starts an engine, with its standard input on an anonymous pipe made by
// CreatePipe and its standard output on ours, then copies our standard input
// into that pipe until it ends, closes the pipe, and exits with PROGRAM's exit
// code. Under wine a program started straight from Linux gets a Unix pipe
// that PeekNamedPipe cannot poll; behind this relay the engine reads a real
// Windows pipe, so the tests exercise the input path that GUIs use.

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr DWORD CopyChunkBytes = 4096;
constexpr int StartFailureExitCode = 3;

// One argument as CreateProcess's command line expects it.
std::string quoted(const char* argument) {
    const std::string text = argument;
    if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return text;
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') out.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        out += c;
    }
    out.append(backslashes, '\\');
    out += '"';
    return out;
}

void copyInput(HANDLE from, HANDLE to) {
    char chunk[CopyChunkBytes];
    DWORD count = 0;
    while (ReadFile(from, chunk, sizeof chunk, &count, nullptr) && count > 0) {
        DWORD written = 0;
        if (!WriteFile(to, chunk, count, &written, nullptr)) break;
    }
    CloseHandle(to);
}

// An inheritable copy of one of our standard handles, for the child.
HANDLE inheritable(DWORD which) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(which), GetCurrentProcess(), &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pipe_relay PROGRAM [ARGUMENTS...]\n");
        return StartFailureExitCode;
    }
    std::string commandLine = quoted(argv[1]);
    for (int i = 2; i < argc; ++i) {
        commandLine += ' ';
        commandLine += quoted(argv[i]);
    }

    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &attributes, 0)) {
        std::fprintf(stderr, "pipe_relay: CreatePipe failed (%lu)\n", GetLastError());
        return StartFailureExitCode;
    }
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::fprintf(stderr, "pipe_relay: cannot start %s (%lu)\n", argv[1], GetLastError());
        return StartFailureExitCode;
    }
    CloseHandle(readEnd);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    CloseHandle(child.hThread);

    // The copy may be blocked reading our input when the child exits; the
    // process ending then stops it.
    std::thread(copyInput, GetStdHandle(STD_INPUT_HANDLE), writeEnd).detach();
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    return static_cast<int>(exitCode);
}
