#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace quorva {

// Which scene graph back end draws the windows. Where the only OpenGL is a software rasteriser
// (Mesa's llvmpipe, softpipe or swrast: no GPU, a virtual display, a remote session), Qt Quick's own
// software renderer starts sooner, holds less memory and idles on less CPU than a scene graph
// rasterised through emulated OpenGL; with a GPU, OpenGL stays.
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
    static bool isSoftwareRasterizer(const QString& renderer);
    // Applies the choice to the windows made from now on.
    static void apply();
};

} // namespace quorva
