#pragma once

namespace trevalo {

// Resource paths of the pictures the shared widgets and the PDF export draw.
namespace assets {
inline constexpr char logo[] = ":/assets/logo.png";
inline constexpr char loading[] = ":/assets/loading.gif";
inline constexpr char noTrainer[] = ":/assets/fitness/notrainer.svg";
inline constexpr char lockOutline[] = ":/assets/widgets/lock_outline.svg";
inline constexpr char close[] = ":/assets/widgets/close.svg";
inline constexpr char imageNotSupported[] = ":/assets/widgets/image_not_supported.svg";
inline constexpr char fullscreen[] = ":/assets/widgets/fullscreen.svg";
inline constexpr char play[] = ":/assets/widgets/play.svg";
} // namespace assets

} // namespace trevalo
