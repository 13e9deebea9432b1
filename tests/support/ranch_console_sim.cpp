// A simulated Ranch Systems console on one end of a pseudo-terminal pair.
//
//   ranch_console_sim --port PATH [--password P] [--locked] [--reject-all]
//                     [--echo] [--chunk N] [--rows N] [--open-table]
//                     [--record FILE]
//
// Locked, every line but the password is answered with a password request
// and the prompt ":/>"; --reject-all refuses every password. Unlocked, it
// answers "", "date", "batt", "config rsuid", "vdata" (a fixture table of N
// units, printed in chunks of --chunk bytes; --open-table leaves out the
// closing dashed line) and "DELETE". The prompt is always written in two
// pieces, ":/" and ">". Every line received is appended to --record.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vdatafixture.h"

namespace {

int g_fd = -1;
size_t g_chunk = 64;

void Send(const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min<qsizetype>(qsizetype(g_chunk), bytes.size() - at);
        const ssize_t w = ::write(g_fd, bytes.constData() + at, size_t(n));
        if (w <= 0) return;
        at += w;
        ::tcdrain(g_fd);
    }
}

void Prompt() {
    Send(":/");
    Send(">");
}

}  // namespace

int main(int argc, char** argv) {
    std::string port, password = "4821", record;
    bool locked = false, rejectAll = false, echo = false, openTable = false;
    int units = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--port") port = value();
        else if (a == "--password") password = value();
        else if (a == "--locked") locked = true;
        else if (a == "--reject-all") rejectAll = true;
        else if (a == "--echo") echo = true;
        else if (a == "--chunk") g_chunk = std::max(1, std::stoi(value()));
        else if (a == "--rows") units = std::stoi(value());
        else if (a == "--open-table") openTable = true;
        else if (a == "--record") record = value();
    }
    g_fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
    if (g_fd < 0) return 2;
    termios tio{};
    if (::tcgetattr(g_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(g_fd, TCSANOW, &tio);
    }
    std::string line;
    char c;
    while (::read(g_fd, &c, 1) == 1) {
        if (c == '\n') continue;
        if (c != '\r') {
            line += c;
            continue;
        }
        if (!record.empty()) {
            if (FILE* f = std::fopen(record.c_str(), "a")) {
                std::fprintf(f, "%s\n", line.c_str());
                std::fclose(f);
            }
        }
        if (echo) Send(QByteArray::fromStdString(line) + "\r\n");
        if (locked) {
            if (line == password && !rejectAll) {
                locked = false;
                Send("Login OK\r\n");
            } else {
                Send("Enter PASSWORD:\r\n");
            }
        } else if (line == "date") {
            Send("Time is: 2016/04/03 14:30:00\r\n");
        } else if (line == "batt") {
            Send("Battery: 12.65V\r\n");
        } else if (line == "config rsuid") {
            Send("rsuid: 2345\r\n");
        } else if (line == "vdata") {
            QByteArray table = tilmtest::kVdataHeader + tilmtest::kVdataDashes;
            int row = 0;
            for (int u = 0; u < units; ++u)
                table += tilmtest::VdataUnitRows(2345 + u, "2016/04/03", "14:30:00", row);
            if (!openTable) table += tilmtest::kVdataDashes;
            Send(table);
        } else if (line == "DELETE") {
            Send("Logger data deleted\r\n");
        } else if (!line.empty()) {
            Send("Unknown command\r\n");
        }
        Prompt();
        line.clear();
    }
    return 0;
}
