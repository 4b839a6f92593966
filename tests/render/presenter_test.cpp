// The presenter on a real X server: a frame of video canvases, known NV12
// colours, and a screenshot of what the server shows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <wx/dcclient.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/diag/log_file.h"
#include "gui/render/cell_presenter.h"
#include "gui/render/d3d_device.h"
#include "gui/render/render_threads.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

struct Color {
    int r, g, b;
};
struct Yuv {
    uint8_t y, cb, cr;
};
// Limited-range BT.709 codes.
constexpr Yuv RED{63, 102, 240}, GREEN{173, 42, 26}, BLUE{32, 240, 118}, WHITE{235, 128, 128},
    YELLOW{219, 16, 138};

std::vector<uint8_t> solidNv12(int w, int h, Yuv c) {
    std::vector<uint8_t> buf(static_cast<size_t>(w) * h * 3 / 2);
    std::fill(buf.begin(), buf.begin() + w * h, c.y);
    for (size_t i = static_cast<size_t>(w) * h; i < buf.size(); i += 2) {
        buf[i] = c.cb;
        buf[i + 1] = c.cr;
    }
    return buf;
}

// Lends pictures to the presenters the way a stream does: each buffer is its
// own allocation, freed when it comes back, so a picture read after it was
// given back is a use after free under the sanitizers. Counts what is out.
class Lender {
public:
    LentPicture lend(int w, int h, Yuv c) { return lendBuffer(new std::vector<uint8_t>(solidNv12(w, h, c)), w, h); }
    // A picture whose stated size does not match a real NV12 picture.
    LentPicture lendOdd(int w, int h) { return lendBuffer(new std::vector<uint8_t>(solidNv12(w + 1, h + 1, RED)), w, h); }
    int out() const { return lent_.load() - back_.load(); }
    int lent() const { return lent_.load(); }

private:
    LentPicture lendBuffer(std::vector<uint8_t>* buffer, int w, int h) {
        ++lent_;
        LentPicture::Source s;
        s.nv12 = buffer->data();
        s.width = w;
        s.height = h;
        s.giveBack = [](int, void* owner, void* b) {
            delete static_cast<std::vector<uint8_t>*>(b);
            ++static_cast<Lender*>(owner)->back_;
        };
        s.owner = this;
        s.buffer = buffer;
        return LentPicture(s);
    }
    std::atomic<int> lent_{0};
    std::atomic<int> back_{0};
};

int assertsSeen = 0;

// Starts "Xvfb -displayfd" (it dies with this process) and returns its display
// number, or "" when it could not start.
std::string startPrivateXvfb(pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(fds[1], 3);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    return number;
}

// The whole wx application and a private X server for this program.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) return;
        logDir_ = new TempDir;
        setenv("APPDATA", logDir_->path().c_str(), 1);
        // A server of our own, so windows of other tests cannot cover ours.
        std::string number = startPrivateXvfb(xvfbPid_);
        display_ = number.empty() ? std::getenv("DISPLAY") : ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        std::fprintf(stderr, "presenter test on display %s\n", display_.c_str());
        setenv("GDK_BACKEND", "x11", 1);
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                              const wxString& msg) {
            ++assertsSeen;
            std::fprintf(stderr, "wx assert %s:%d %s %s\n", file.utf8_str().data(), line, cond.utf8_str().data(),
                         msg.utf8_str().data());
        });
        static int argc = 1;
        static char name[] = "test_presenter";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        ready_ = wxEntryStart(argc, argv);
        if (!ready_) return;
        // wx's own messages go to stderr: the GUI log target would show what it gathered in a
        // modal dialog at cleanup, and a program under test would never end.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxImage::AddHandler(new wxPNGHandler);
        loop_ = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(loop_);
    }
    void TearDown() override {
        if (ready_) {
            wxEventLoopBase::SetActive(nullptr);
            delete loop_;
            wxEntryCleanup();
        }
        if (xvfbPid_ > 0) {
            kill(xvfbPid_, SIGTERM);
            waitpid(xvfbPid_, nullptr, 0);
        }
        delete logDir_;
    }
    static bool ready() { return ready_; }
    static const std::string& display() { return display_; }
    static std::string logText() {
        settleLogLines(std::chrono::seconds(5));  // lines are written on the log thread
        return readWholeFile(logFilePath());
    }

private:
    static inline bool ready_ = false;
    static inline std::string display_;
    TempDir* logDir_ = nullptr;
    pid_t xvfbPid_ = -1;
    wxGUIEventLoop* loop_ = nullptr;
};
const auto* env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

void pump(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    do {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < end);
}

bool waitShown(const std::vector<wxGLCanvas*>& canvases) {
    for (int i = 0; i < 400; ++i) {
        bool all = true;
        for (wxGLCanvas* c : canvases) all = all && c->IsShownOnScreen();
        if (all) return true;
        pump(10ms);
    }
    return false;
}

// Presents on render threads finish in their own time.
void waitDrawn() {
    for (int i = 0; i < 500 && !render_threads::idle(); ++i) pump(10ms);
}

// A screenshot of the whole X screen, as the user would see it. Each copy of this program has its
// own X server, so the file is named after it: copies running side by side never read each
// other's half-written pictures.
wxImage screenshot(const std::string& name) {
    XSync(wxGetX11Display(), False);
    waitDrawn();
    pump(20ms);
    std::string display = WxEnvironment::display();
    std::replace(display.begin(), display.end(), ':', '_');
    std::string path = std::string(HV_TEST_BINARY_DIR) + "/" + name + display + ".png";
    std::string cmd = "import -display " + WxEnvironment::display() + " -window root " + path;
    if (std::system(cmd.c_str()) != 0) return wxImage();
    return wxImage(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

Color pixel(const wxImage& img, wxWindow* w, int x, int y) {
    wxPoint p = w->ClientToScreen(wxPoint(x, y));
    if (!img.IsOk() || p.x < 0 || p.y < 0 || p.x >= img.GetWidth() || p.y >= img.GetHeight()) return {-1, -1, -1};
    return {img.GetRed(p.x, p.y), img.GetGreen(p.x, p.y), img.GetBlue(p.x, p.y)};
}

::testing::AssertionResult near(Color got, Color want, int tol = 4) {
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

// A point of a canvas and the colour the user should see there.
struct Probe {
    wxWindow* canvas;
    int x, y;
    Color want;
    int tol = 4;
};

// The X server shows a present a moment after the render thread has finished it (the copy to
// the window is the server's work): screenshots are taken until every probe shows its colour or
// a time is up, then each probe is judged on the last one.
void expectScreen(const std::string& name, const std::vector<Probe>& probes) {
    auto showsAll = [&](const wxImage& img) {
        for (const Probe& p : probes)
            if (!near(pixel(img, p.canvas, p.x, p.y), p.want, p.tol)) return false;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + 10s;
    wxImage img = screenshot(name);
    while (!showsAll(img) && std::chrono::steady_clock::now() < end) {
        pump(100ms);
        img = screenshot(name);
    }
    ASSERT_TRUE(img.IsOk()) << name;
    for (const Probe& p : probes)
        EXPECT_TRUE(near(pixel(img, p.canvas, p.x, p.y), p.want, p.tol)) << name << " at " << p.x << "," << p.y;
}

// A frame with a 2x2 grid of 320x240 video canvases, one presenter each.
class Grid {
public:
    // paints: bind each canvas's paint to its presenter's redraw (as the
    // program does); off where a test wants to see only its own presents.
    explicit Grid(D3DDevice& device, bool paints = true) {
        frame = new wxFrame(nullptr, wxID_ANY, "presenter test", wxPoint(0, 0), wxDefaultSize);
        wxGLAttributes attrs;
        D3DDevice::fillCanvasAttributes(attrs);
        auto* sizer = new wxGridSizer(2, 2, 4, 4);
        for (int i = 0; i < 4; ++i) {
            auto* c = new wxGLCanvas(frame, attrs, wxID_ANY, wxDefaultPosition, wxSize(320, 240));
            c->SetMinSize(wxSize(320, 240));
            c->SetBackgroundStyle(wxBG_STYLE_PAINT);
            sizer->Add(c, 0);
            canvases.push_back(c);
        }
        frame->SetSizerAndFit(sizer);
        // Presenters are made before the frame is shown: nothing may touch GL yet.
        for (wxGLCanvas* c : canvases) {
            presenters.push_back(std::make_shared<CellPresenter>());
            created = created && presenters.back()->create(&device, c);
        }
        // A paint handler keeps its presenter alive, as a video panel owns its own: the canvas
        // may still be painted after this grid is gone, until the frame is really deleted.
        for (size_t i = 0; paints && i < canvases.size(); ++i) {
            std::shared_ptr<CellPresenter> p = presenters[i];
            canvases[i]->Bind(wxEVT_PAINT, [c = canvases[i], p](wxPaintEvent&) {
                wxPaintDC dc(c);
                p->redraw();
            });
        }
        frame->Show();
        shown = waitShown(canvases);
        pump(100ms);
    }
    ~Grid() {
        // Destroyed presenters ignore late paints.
        for (auto& p : presenters) p->destroy();
        presenters.clear();
        frame->Destroy();
        pump(50ms);
    }
    wxFrame* frame = nullptr;
    std::vector<wxGLCanvas*> canvases;
    std::vector<std::shared_ptr<CellPresenter>> presenters;
    bool created = true;
    bool shown = false;
};

class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(WxEnvironment::ready());
        if (!device.hasDevice()) {
            ASSERT_TRUE(device.init());
        }
        setVideoStretch(0);
        assertsSeen = 0;
    }
    void TearDown() override { EXPECT_EQ(assertsSeen, 0); }
    void present(CellPresenter& p, int w, int h, Yuv c) { EXPECT_TRUE(p.presentSoftwareFrame(lender.lend(w, h, c))); }
    Lender lender;
    static inline D3DDevice device;
};
}  // namespace

TEST_F(PresenterTest, SolidColoursLetterboxedInFourCells) {
    Grid grid(device);
    ASSERT_TRUE(grid.created);
    ASSERT_TRUE(grid.shown);
    present(*grid.presenters[0], 320, 180, RED);    // 16:9 in 4:3: bars above and below
    present(*grid.presenters[1], 160, 120, GREEN);  // 4:3: the whole cell
    present(*grid.presenters[2], 120, 240, BLUE);   // 1:2: bars left and right
    present(*grid.presenters[3], 64, 48, WHITE);
    grid.presenters[3]->setRubberBand(300, 200, 100, 50);  // dragged from bottom right
    const auto& c = grid.canvases;
    double in = 0.28, keep = 1 - in;
    auto inner = [&](double col) { return static_cast<int>(255 * (in * col + keep * (0.9 * col + 0.1))); };
    expectScreen("presenter_grid",
                 {{c[0], 160, 10, {0, 0, 0}},  // bar
                  {c[0], 160, 32, {255, 0, 0}},
                  {c[0], 160, 120, {255, 0, 0}},
                  {c[0], 160, 207, {255, 0, 0}},
                  {c[0], 160, 230, {0, 0, 0}},  // bar
                  {c[1], 2, 2, {0, 255, 0}},
                  {c[1], 317, 237, {0, 255, 0}},
                  {c[2], 98, 120, {0, 0, 0}},  // bar
                  {c[2], 102, 120, {0, 0, 255}},
                  {c[2], 217, 120, {0, 0, 255}},
                  {c[2], 222, 120, {0, 0, 0}},  // bar
                  // The band over white: outer ring at 0.90, inside a second pass at 0.28.
                  {c[3], 10, 10, {255, 255, 255}},
                  {c[3], 100, 50,
                   {(int)(255 * (0.9 * 0.16 + 0.1)), (int)(255 * (0.9 * 0.55 + 0.1)), (int)(255 * (0.9 * 0.87 + 0.1))},
                   6},
                  {c[3], 200, 120, {inner(0.16), inner(0.55), inner(0.87)}, 6}});
    // Stretch fills the whole cell.
    setVideoStretch(1);
    grid.presenters[0]->redraw();
    grid.presenters[3]->clearRubberBand();
    expectScreen("presenter_stretch", {{c[0], 160, 5, {255, 0, 0}}, {c[3], 200, 120, {255, 255, 255}}});
}

// Pacing is the frame clock's job: the presenter shows every frame it is given.
TEST_F(PresenterTest, EachFrameIsPresentedAtOnce) {
    Grid grid(device, false);
    ASSERT_TRUE(grid.shown);
    CellPresenter& p = *grid.presenters[1];
    ASSERT_TRUE(p.presentSoftwareFrame(lender.lend(160, 120, YELLOW)));
    expectScreen("presenter_first", {{grid.canvases[1], 160, 120, {255, 255, 0}}});
    ASSERT_TRUE(p.presentSoftwareFrame(lender.lend(160, 120, BLUE)));
    expectScreen("presenter_second", {{grid.canvases[1], 160, 120, {0, 0, 255}}});
}

TEST_F(PresenterTest, ReadbackGivesTheSnapshotColours) {
    Grid grid(device);
    ASSERT_TRUE(grid.shown);
    present(*grid.presenters[0], 64, 36, GREEN);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(grid.presenters[0]->readbackRgb(rgb, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 36);
    ASSERT_EQ(rgb.size(), 64u * 36 * 3);
    EXPECT_TRUE(near({rgb[0], rgb[1], rgb[2]}, {0, 255, 0}, 3));
    EXPECT_TRUE(near({rgb[rgb.size() - 3], rgb[rgb.size() - 2], rgb[rgb.size() - 1]}, {0, 255, 0}, 3));
    grid.presenters[0]->dropFrame();
    EXPECT_FALSE(grid.presenters[0]->readbackRgb(rgb, w, h));
}

// A cell keeps its stream's buffers only until it has drawn them, so a stream
// that ends is never held up by the picture left on screen: whatever follows a
// present (nothing at all, newer pictures, a new stream, the cell closing),
// every buffer goes back, and the picture last drawn stays on screen and in
// snapshots.
TEST_F(PresenterTest, LentPicturesGoBackWhateverFollows) {
    enum class Next { Nothing, Burst, Drop, Close };
    const struct {
        const char* name;
        Next next;
    } cases[] = {{"stream ends", Next::Nothing},
                 {"newer pictures", Next::Burst},
                 {"new stream", Next::Drop},
                 {"cell closes", Next::Close}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lender pool;
        Grid grid(device, false);
        ASSERT_TRUE(grid.shown);
        CellPresenter& p = *grid.presenters[0];
        ASSERT_TRUE(p.presentSoftwareFrame(pool.lend(160, 120, YELLOW)));
        if (c.next == Next::Burst) {
            for (int i = 0; i < 20; ++i) ASSERT_TRUE(p.presentSoftwareFrame(pool.lend(160, 120, i % 2 ? RED : GREEN)));
            ASSERT_TRUE(p.presentSoftwareFrame(pool.lend(160, 120, BLUE)));
        }
        if (c.next == Next::Drop) p.dropFrame();
        if (c.next == Next::Close) p.destroy();
        waitDrawn();
        EXPECT_EQ(pool.out(), 0) << "of " << pool.lent() << " lent";
        if (c.next == Next::Drop || c.next == Next::Close) continue;
        const Color want = c.next == Next::Burst ? Color{0, 0, 255} : Color{255, 255, 0};
        expectScreen("presenter_lent", {{grid.canvases[0], 160, 120, want}});
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        ASSERT_TRUE(p.readbackRgb(rgb, w, h));
        ASSERT_EQ(rgb.size(), 160u * 120 * 3);
        EXPECT_TRUE(near({rgb[0], rgb[1], rgb[2]}, want, 3));
    }
}

TEST_F(PresenterTest, HiddenAndZeroSizeCellsAreHarmless) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "hidden");
    wxGLAttributes attrs;
    D3DDevice::fillCanvasAttributes(attrs);
    auto* hiddenCanvas = new wxGLCanvas(frame, attrs, wxID_ANY, wxDefaultPosition, wxSize(100, 100));
    CellPresenter hidden;
    EXPECT_TRUE(hidden.create(&device, hiddenCanvas));  // frame never shown
    EXPECT_FALSE(hidden.presentSoftwareFrame(lender.lend(64, 48, RED)));
    EXPECT_EQ(lender.out(), 0);  // refused pictures go back at once
    hidden.redraw();
    hidden.resize(100, 100);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    EXPECT_FALSE(hidden.readbackRgb(rgb, w, h));
    hidden.destroy();

    Grid grid(device);
    ASSERT_TRUE(grid.shown);
    grid.canvases[2]->SetSize(0, 0);
    grid.presenters[2]->resize(0, 0);
    grid.presenters[2]->redraw();
    // Odd sizes are not NV12 pictures of this program.
    EXPECT_FALSE(grid.presenters[1]->presentSoftwareFrame(lender.lendOdd(63, 48)));
    EXPECT_FALSE(grid.presenters[1]->presentSoftwareFrame(LentPicture()));
    EXPECT_EQ(lender.out(), 0);
    frame->Destroy();
    pump(20ms);
}

TEST_F(PresenterTest, EveryCellRebuildsAfterARecreatedDevice) {
    if (render_threads::configuredCount() > 0) GTEST_SKIP() << "render threads keep contexts of their own";
    Grid grid(device);
    ASSERT_TRUE(grid.shown);
    present(*grid.presenters[0], 64, 48, RED);
    uint32_t before = device.generation();
    ASSERT_TRUE(device.recreate());
    EXPECT_EQ(device.generation(), before + 1);
    EXPECT_TRUE(device.takeRecreated());
    EXPECT_FALSE(device.takeRecreated());
    // The old picture is gone with the old device; new frames show.
    present(*grid.presenters[0], 64, 48, BLUE);
    present(*grid.presenters[1], 64, 48, YELLOW);
    expectScreen("presenter_recreated",
                 {{grid.canvases[0], 160, 120, {0, 0, 255}}, {grid.canvases[1], 160, 120, {255, 255, 0}}});
    std::string log = WxEnvironment::logText();
    char line[96];
    std::snprintf(line, sizeof line, "[d3d] cell rebuild for device generation %u\n", before + 1);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("[d3d] device lost; recreating"), std::string::npos);
}

TEST_F(PresenterTest, NoVaapiMeansSoftwareDecodeAndOneLogLine) {
    AVBufferRef* first = device.ffmpegHwDevice();
    AVBufferRef* second = device.ffmpegHwDevice();
    if (first) GTEST_SKIP() << "this machine has a VAAPI device";
    EXPECT_EQ(second, nullptr);
    std::string log = WxEnvironment::logText();
    size_t at = log.find("[d3d] no VAAPI device");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("[d3d] no VAAPI device", at + 1), std::string::npos);
}
