#pragma once
// Where the cameras' pictures go. The engine calls Draw() once per tick in its Render
// phase (after every OnAfterFrame and OnBeforeDraw). The headless backend draws
// nothing: it walks the enabled cameras by depth, with Camera::current() set to each in
// turn, so the matrices and counts a test reads are the ones a window would use. The
// desktop backend (OpenGL) fills in the same calls.
#include <memory>

namespace engine {

class Camera;

// Hears every camera just before it draws (a mirror renders its reflection for that camera
// then). Listeners whose object the camera does not draw (by culling mask) are skipped.
class CameraDrawListener {
public:
    virtual ~CameraDrawListener() = default;
    virtual void OnCameraDraw(Camera& camera) = 0;
    virtual int drawnLayer() const = 0;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Every enabled camera, lowest depth first.
    virtual void Draw();
    // One camera into its target (the screen or its render texture).
    virtual void RenderCamera(Camera& camera) { (void)camera; }
    int framesDrawn() const { return frames_; }

    static void AddCameraListener(CameraDrawListener* listener);
    static void RemoveCameraListener(CameraDrawListener* listener);

    // The installed backend (never null while the engine runs; headless by default).
    static RenderBackend& current();
    // Takes effect at once; nullptr puts the headless backend back.
    static void Set(std::unique_ptr<RenderBackend> backend);

protected:
    int frames_ = 0;
};

}  // namespace engine
