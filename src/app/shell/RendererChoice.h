#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace quorva {

// Which scene graph back end draws the windows. Where the only OpenGL is a software rasteriser
// (Mesa's llvmpipe, softpipe or swrast: no GPU, a virtual display, a remote session), Qt Quick's own
// software renderer starts sooner, holds less memory and idles on less CPU than a scene graph
// rasterised through emulated OpenGL; with a GPU, OpenGL stays.
//
// Where the software renderer is certain before the application object exists (no render node, or
// Mesa told to draw in software), the window system is also set up for it then: see
// prepareWindowSystem.
class RendererChoice {
public:
    // What the choice looks at; each is asked only when the ones before have not decided.
    struct Facts {
        // QT_QUICK_BACKEND or QSG_RHI_BACKEND as set by the user: the user's choice stands.
        std::function<bool()> backendChosenByUser;
        // LIBGL_ALWAYS_SOFTWARE set: Mesa draws in software whatever the hardware.
        std::function<bool()> softwareForced;
        // A DRM render node (/dev/dri/renderD*): without one no GPU can be reached.
        std::function<bool()> hasRenderNode;
        // The OpenGL renderer's name (GL_RENDERER); empty when no context could be made.
        std::function<QString()> openGLRenderer;
    };

    // The facts of this machine; call with the application object built.
    static Facts ofThisMachine();
    static bool useSoftwareRenderer(const Facts& facts);
    // The software renderer settled from the facts that need no OpenGL context.
    static bool softwareCertainEarly(const Facts& facts);
    static bool isSoftwareRasterizer(const QString& renderer);
    // Before the application object is made: where the software renderer is certain, each frame
    // is sent to the X server over its socket instead of through shared memory, and drawn on the
    // event loop's next pass instead of after 5 ms of idle time. A running duration repaints the
    // label it repainted a second before, which through shared memory waits on a round trip to the
    // server first; and the idle time is a wake-up of its own. Each costs about as much CPU as
    // drawing the label. A value the user set stands; the processes this one opens inherit them.
    static void prepareWindowSystem(const Facts& facts);
    static void prepareWindowSystem();
    // Applies the choice to the windows made from now on.
    static void apply();
};

} // namespace quorva
