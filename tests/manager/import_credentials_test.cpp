// A devices file that moves a known camera to another host: what that host
// receives. The simulated camera there accepts exactly the stored user name
// and password, so any request it accepts carried them.
#include <chrono>
#include <string>
#include <thread>

#include "core/config/devices_import.h"
#include "tests/connection/sim_camera.h"
#include "tests/manager/manager_fixture.h"

namespace {
const char* const STORED_PASSWORD = "stored-secret";

std::string newId() { return "imported-id"; }

// Waits until the camera has judged at least one signed request.
bool signedRequestJudged(SimCamera& sim) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& entry : sim.log())
            if (!entry.value("auth", std::string()).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
}  // namespace

class ImportCredentialsTest : public ManagerTest {};

TEST_F(ImportCredentialsTest, AFileThatMovesACameraCarriesNoStoredPasswordToTheNewHost) {
    const std::string silent = "rtsp://127.0.0.1:" + std::to_string(silentCameraPort()) + "/stream/{token}";
    SimCamera sim({"--user", "admin", "--password", STORED_PASSWORD, "--stream-uri", silent});
    ASSERT_TRUE(sim.ready());
    const int32_t cam = addCameras(1, [](CameraRecord& r) {
        std::snprintf(r.password, sizeof r.password, "%s", STORED_PASSWORD);
        r.connect = 1;
    });
    std::string id;
    bridge().editState([&](StateSnapshot& s) { id = s.cameras[cam].id; });

    const std::string file = "<HalvorineVivuvoz>\n  <Camera id=\"" + id + "\" host=\"127.0.0.1\" onvif_port=\"" +
                             std::to_string(sim.port()) + "\" />\n</HalvorineVivuvoz>\n";
    ImportCounts counts;
    bridge().editState([&](StateSnapshot& s) { counts = mergeDevices(s, scanDevices(file), newId); });
    EXPECT_EQ(counts.updated, 1);
    cb.on_settings_changed(nullptr);

    ASSERT_TRUE(signedRequestJudged(sim)) << "the camera never reached its new host";
    for (const auto& entry : sim.log()) {
        EXPECT_NE(entry.value("auth", std::string()), "ok") << entry.dump();
        EXPECT_NE(entry.value("username", std::string()), "admin") << entry.dump();
    }
    bridge().editState([&](StateSnapshot& s) {
        EXPECT_STREQ(s.cameras[cam].username, "");
        EXPECT_STREQ(s.cameras[cam].password, "");
    });
}
