// A devices file that moves a known camera to another host: what that host
// receives. The simulated camera there accepts exactly the stored user name
// and password, so any request it accepts carried them.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/config/devices_import.h"
#include "tests/connection/sim_camera.h"
#include "tests/manager/manager_fixture.h"

namespace {
const char* const STORED_PASSWORD = "stored-secret";

std::string newId() { return "imported-id"; }

int acceptedRequests(SimCamera& sim) {
    int n = 0;
    for (const auto& entry : sim.log())
        if (entry.value("auth", std::string()) == "ok") ++n;
    return n;
}
}  // namespace

class ImportCredentialsTest : public ManagerTest {
protected:
    // Waits until the connect to the new host has ended one way or the other:
    // refused before any request, or a signed request judged by the camera.
    bool connectSettled(SimCamera& sim, int32_t cam) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& status : statusesOf(cam))
                if (status.rfind("Connection failed", 0) == 0) return true;
            for (const auto& entry : sim.log())
                if (!entry.value("auth", std::string()).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

TEST_F(ImportCredentialsTest, AFileThatMovesACameraCarriesNoStoredPasswordToTheNewHost) {
    struct Case {
        const char* credentials;  // attributes the file gives besides id, host and port
        bool accepted;            // the new host accepts requests signed with them
    };
    const std::string storedGiven = std::string("username=\"admin\" password=\"") + STORED_PASSWORD + "\"";
    const Case cases[] = {
        {"", false},
        {"username=\"admin\"", false},
        {storedGiven.c_str(), true},  // the file's own credentials do reach it: the judge works
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credentials);
        const std::string silent = "rtsp://127.0.0.1:" + std::to_string(silentCameraPort()) + "/stream/{token}";
        SimCamera sim({"--user", "admin", "--password", STORED_PASSWORD, "--stream-uri", silent});
        ASSERT_TRUE(sim.ready());
        const int32_t cam = addCameras(
            1, [](CameraRecord& r) { std::snprintf(r.password, sizeof r.password, "%s", STORED_PASSWORD); });
        std::string id;
        bridge().editState([&](StateSnapshot& s) { id = s.cameras[cam].id; });

        const std::string file = "<HalvorineVivuvoz>\n  <Camera id=\"" + id + "\" host=\"127.0.0.1\" onvif_port=\"" +
                                 std::to_string(sim.port()) + "\" " + c.credentials + " />\n</HalvorineVivuvoz>\n";
        ImportCounts counts;
        bridge().editState([&](StateSnapshot& s) { counts = mergeDevices(s, scanDevices(file), newId); });
        EXPECT_EQ(counts.updated, 1);
        cb.on_settings_changed(nullptr);
        cb.on_connect(nullptr, cam);  // as the next start or the Connect command does

        ASSERT_TRUE(connectSettled(sim, cam));
        if (c.accepted) {
            EXPECT_GT(acceptedRequests(sim), 0) << sim.log().dump();
        } else {
            EXPECT_EQ(acceptedRequests(sim), 0) << sim.log().dump();
            for (const auto& entry : sim.log())
                EXPECT_NE(entry.value("username", std::string()), "admin") << entry.dump();
        }
        bridge().editState([&](StateSnapshot& s) { s.cameras[cam].connect = 0; });
        cb.on_disconnect(nullptr, cam);
    }
}
