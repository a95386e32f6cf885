#pragma once
// nginx serving a folder on a free loopback port, as the user running the tests: its own
// configuration, pid, logs and temporary folders in a temporary folder, in the foreground as a
// child of the test, stopped when this object goes. Stands for any web server or CDN that
// publishes the installers and icons with ranges and validators.

#include "support/TempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

class NginxServer {
public:
    // Starts nginx on root; Started() tells whether it answers, Failure() why not. limitRate, an
    // nginx rate such as "1m", sends each answer no faster (nginx's limit_rate), so that a test
    // can stop the server while an answer is still on its way rather than in the socket buffers.
    // A fleet's load needs more open connections than the tests' 256.
    explicit NginxServer(std::filesystem::path root, std::string limitRate = {}, int workerConnections = 256)
        : m_root(std::move(root)), m_limitRate(std::move(limitRate)), m_workerConnections(workerConnections)
    {
        for (int attempt = 0; attempt < 5 && !Started(); ++attempt) {
            m_port = FreePort();
            Start();
        }
    }
    ~NginxServer() { Stop(); }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool Started() const { return m_pid > 0; }
    const std::string& Failure() const { return m_failure; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // The request lines nginx logged: "GET /apk/game001_1.0.2.apk 200", one a line.
    std::string AccessLog() const
    {
        std::ifstream in(m_work.Path() / "access.log");
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Starts it again on the same port, after Stop.
    void Start()
    {
        if (Started()) {
            return;
        }
        const std::filesystem::path conf = WriteConfig();
        const std::string prefix = m_work.Path().string() + "/";
        const std::string errorLog = (m_work.Path() / "error.log").string();
        std::vector<std::string> args{VLX_NGINX, "-p", prefix, "-c", conf.string(), "-e", errorLog};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, VLX_NGINX, nullptr, nullptr, argv.data(), environ) != 0) {
            m_failure = std::string("cannot start ") + VLX_NGINX + " (run scripts/install-deps.sh)";
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_failure = "nginx ended at start: " + ReadError();
                return;
            }
            if (Answers()) {
                m_pid = pid;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        m_failure = "nginx did not answer on " + Address();
    }

    // Ends it at once, dropping every connection in progress.
    void Stop()
    {
        if (!Started()) {
            return;
        }
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    static int FreePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        close(fd);
        return ntohs(address.sin_port);
    }

    bool Answers() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }

    std::string ReadError() const
    {
        std::ifstream in(m_work.Path() / "error.log");
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::filesystem::path WriteConfig() const
    {
        const std::filesystem::path work = m_work.Path();
        std::ostringstream conf;
        // Started by root, nginx would hand its workers to an unprivileged user that cannot read
        // the test's folders; they stay with the user running the tests.
        if (geteuid() == 0) {
            const passwd* user = getpwuid(geteuid());
            const group* grp = getgrgid(getegid());
            conf << "user " << (user ? user->pw_name : "root") << " " << (grp ? grp->gr_name : "root") << ";\n";
        }
        conf << "daemon off;\nmaster_process on;\nworker_processes 1;\n"
             << "pid " << (work / "nginx.pid").string() << ";\n"
             << "error_log " << (work / "error.log").string() << ";\n"
             << "events { worker_connections " << m_workerConnections << "; }\n"
             << "http {\n"
             << "  log_format requests '$request_method $uri $status';\n"
             << "  access_log " << (work / "access.log").string() << " requests;\n";
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            conf << "  " << kind << "_temp_path " << (work / kind).string() << ";\n";
        }
        conf << "  types { image/png png; text/plain txt; application/octet-stream apk; }\n"
             << "  default_type application/octet-stream;\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << m_port << ";\n"
             << "    root " << m_root.string() << ";\n"
             << (m_limitRate.empty() ? std::string() : "    limit_rate " + m_limitRate + ";\n")
             << "  }\n"
             << "}\n";
        const std::filesystem::path file = work / "nginx.conf";
        std::ofstream(file) << conf.str();
        return file;
    }

    std::filesystem::path m_root;
    std::string m_limitRate;
    int m_workerConnections;
    TempDir m_work;
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_failure;
};
