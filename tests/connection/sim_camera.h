#pragma once
// The simulated ONVIF camera (tests/sim/onvif_camera.py) as a test fixture:
// start it with options, steer it through its control endpoint, read its
// request log.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

class SimCamera {
public:
    explicit SimCamera(const std::vector<std::string>& options = {});
    ~SimCamera();
    int port() const { return port_; }
    bool ready() const { return port_ > 0; }
    // "127.0.0.1:<port>", or "[::1]:<port>" when started with "--host ::1".
    std::string authority() const;
    std::string deviceUrl() const;

    // Posts a command object to /_control.
    bool control(const nlohmann::json& command);
    // Adds one misbehaviour rule ({"op", "mode", "count", ...}).
    bool addRule(const nlohmann::json& rule) { return control({{"rules", nlohmann::json::array({rule})}}); }
    bool setState(const nlohmann::json& state) { return control({{"state", state}}); }
    // The request log (one object per request).
    nlohmann::json log();
    std::vector<std::string> operations();

private:
    ChildProcess child_;
    int port_ = 0;
    std::string host_ = "127.0.0.1";
};

// A one-shot TCP server on 127.0.0.1 that records the request bytes it gets
// (head and Content-Length body) and answers with a canned reply.
class CaptureServer {
public:
    explicit CaptureServer(std::string reply);
    ~CaptureServer();
    int port() const { return port_; }
    // Waits for the request and returns its bytes.
    std::string request();

private:
    int listen_fd_ = -1;
    int port_ = 0;
    std::string reply_;
    std::string request_;
    std::thread thread_;
};
