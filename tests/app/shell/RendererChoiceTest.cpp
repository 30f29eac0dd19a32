// Which scene graph back end the windows get: the software renderer wherever OpenGL would only be
// emulated on the CPU, OpenGL wherever a GPU draws, and always what the user asked for.

#include <gtest/gtest.h>

#include "app/shell/RendererChoice.h"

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

class RendererChoiceOn : public testing::TestWithParam<MachineCase> {};

TEST_P(RendererChoiceOn, UsesTheSoftwareRendererOnlyWithoutAGpu) {
    const MachineCase& c = GetParam();
    bool rendererAsked = false;
    RendererChoice::Facts facts;
    facts.backendChosenByUser = [&] { return c.chosenByUser; };
    facts.softwareForced = [&] { return c.softwareForced; };
    facts.hasRenderNode = [&] { return c.renderNode; };
    facts.openGLRenderer = [&] {
        rendererAsked = true;
        return QString::fromUtf8(c.renderer);
    };
    EXPECT_EQ(RendererChoice::useSoftwareRenderer(facts), c.software) << c.name;
    // Making an OpenGL context costs start-up time: only a machine with a GPU pays it.
    EXPECT_EQ(rendererAsked, !c.chosenByUser && !c.softwareForced && c.renderNode) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, RendererChoiceOn,
    testing::Values(MachineCase{"no GPU at all", false, false, false, "", true},
                    MachineCase{"GPU drawing the display", false, false, true, "AMD Radeon RX 6600 (radeonsi)", false},
                    MachineCase{"GPU, display served by llvmpipe", false, false, true, "llvmpipe (LLVM 15.0.6, 256 bits)",
                                true},
                    MachineCase{"GPU, softpipe", false, false, true, "softpipe", true},
                    MachineCase{"GPU, no context could be made", false, false, true, "", false},
                    MachineCase{"Mesa told to draw in software", false, true, true, "", true},
                    MachineCase{"user chose a back end", true, false, false, "llvmpipe", false}));

TEST(RendererChoice, KnowsMesasSoftwareRasterizers) {
    EXPECT_TRUE(RendererChoice::isSoftwareRasterizer(QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")));
    EXPECT_TRUE(RendererChoice::isSoftwareRasterizer(QStringLiteral("Software Rasterizer")));
    EXPECT_FALSE(RendererChoice::isSoftwareRasterizer(QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")));
    EXPECT_FALSE(RendererChoice::isSoftwareRasterizer(QString()));
}

} // namespace
} // namespace quorva
