// Which scene graph back end the windows get: the software renderer wherever OpenGL would only be
// emulated on the CPU, OpenGL wherever a GPU draws, and always what the user asked for; where the
// software renderer is certain before the application exists, the window system is set up for it.

#include <gtest/gtest.h>

#include "app/shell/RendererChoice.h"
#include "support/Environment.h"

#include <QByteArray>

namespace quorva {
namespace {

struct MachineCase {
    const char* name;
    bool chosenByUser;
    bool softwareForced;
    bool renderNode;
    const char* renderer;
    bool software;
};

// The settings prepareWindowSystem may make.
test::ClearedEnvironment windowSystemEnvironment() {
    return {"QT_XCB_NO_MITSHM", "QT_QPA_UPDATE_IDLE_TIME"};
}

class RendererChoiceOn : public testing::TestWithParam<MachineCase> {
protected:
    RendererChoice::Facts facts() {
        const MachineCase& c = GetParam();
        RendererChoice::Facts facts;
        facts.backendChosenByUser = [c] { return c.chosenByUser; };
        facts.softwareForced = [c] { return c.softwareForced; };
        facts.hasRenderNode = [c] { return c.renderNode; };
        facts.openGLRenderer = [this, c] {
            rendererAsked = true;
            return QString::fromUtf8(c.renderer);
        };
        return facts;
    }
    bool rendererAsked = false;
};

TEST_P(RendererChoiceOn, UsesTheSoftwareRendererOnlyWithoutAGpu) {
    const MachineCase& c = GetParam();
    EXPECT_EQ(RendererChoice::useSoftwareRenderer(facts()), c.software) << c.name;
    // Making an OpenGL context costs start-up time: only a machine with a GPU pays it.
    EXPECT_EQ(rendererAsked, !c.chosenByUser && !c.softwareForced && c.renderNode) << c.name;
}

TEST_P(RendererChoiceOn, SetsUpTheWindowSystemOnlyWhereSoftwareIsCertainBeforeTheApplication) {
    const MachineCase& c = GetParam();
    const test::ClearedEnvironment environment = windowSystemEnvironment();
    RendererChoice::prepareWindowSystem(facts());
    // No OpenGL context can be made before the application object: the GL renderer's name is
    // never asked, and a GPU whose display turns out to be served in software keeps Qt's defaults.
    EXPECT_FALSE(rendererAsked) << c.name;
    const bool certain = c.software && (c.softwareForced || !c.renderNode);
    EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), certain ? QByteArray("1") : QByteArray()) << c.name;
    EXPECT_EQ(qgetenv("QT_QPA_UPDATE_IDLE_TIME"), certain ? QByteArray("0") : QByteArray()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, RendererChoiceOn,
    testing::Values(MachineCase{"no GPU at all", false, false, false, "", true},
                    MachineCase{"GPU drawing the display", false, false, true,
                                "AMD Radeon RX 6600 (radeonsi)", false},
                    MachineCase{"GPU, display served by llvmpipe", false, false, true,
                                "llvmpipe (LLVM 15.0.6, 256 bits)", true},
                    MachineCase{"GPU, softpipe", false, false, true, "softpipe", true},
                    MachineCase{"GPU, no context could be made", false, false, true, "", false},
                    MachineCase{"Mesa told to draw in software", false, true, true, "", true},
                    MachineCase{"user chose a back end", true, false, false, "llvmpipe", false}));

TEST(RendererChoice, LeavesTheWindowSystemSettingsAUserMade) {
    const test::ClearedEnvironment environment = windowSystemEnvironment();
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "7");
    RendererChoice::Facts noGpu;
    noGpu.backendChosenByUser = [] { return false; };
    noGpu.softwareForced = [] { return false; };
    noGpu.hasRenderNode = [] { return false; };
    noGpu.openGLRenderer = [] { return QString(); };
    RendererChoice::prepareWindowSystem(noGpu);
    EXPECT_EQ(qgetenv("QT_QPA_UPDATE_IDLE_TIME"), QByteArray("7"));
    EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), QByteArray("1"));
}

TEST(RendererChoice, KnowsMesasSoftwareRasterizers) {
    EXPECT_TRUE(RendererChoice::isSoftwareRasterizer(QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")));
    EXPECT_TRUE(RendererChoice::isSoftwareRasterizer(QStringLiteral("Software Rasterizer")));
    EXPECT_FALSE(
        RendererChoice::isSoftwareRasterizer(QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")));
    EXPECT_FALSE(RendererChoice::isSoftwareRasterizer(QString()));
}

} // namespace
} // namespace quorva
