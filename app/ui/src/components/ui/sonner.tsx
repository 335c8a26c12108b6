import { CircleCheckIcon, CircleXIcon, InfoIcon, LoaderIcon, TriangleAlertIcon } from "lucide-react";
import type { CSSProperties } from "react";
import { Toaster as Sonner, type ToasterProps } from "sonner";

const ICON = { className: "size-4", strokeWidth: 2 } as const;

// The toast component's own dark theme follows the system; its colours stay the page's tokens.
const TOKEN_COLOURS = {
  "--normal-bg": "var(--popover)",
  "--normal-text": "var(--popover-foreground)",
  "--normal-border": "var(--border)",
  "--border-radius": "var(--radius)",
} as CSSProperties;

// The page's one notification area. Placement, width, stacking, the 4 s lifetime and the Alt+T
// shortcut are the toast component's defaults; a caller's props override the page's.
function Toaster(props: ToasterProps) {
  return (
    <Sonner
      theme="system"
      className="toaster group"
      icons={{
        success: <CircleCheckIcon {...ICON} />,
        info: <InfoIcon {...ICON} />,
        warning: <TriangleAlertIcon {...ICON} />,
        error: <CircleXIcon {...ICON} />,
        loading: <LoaderIcon {...ICON} className="size-4 animate-spin" />,
      }}
      style={TOKEN_COLOURS}
      toastOptions={{ className: "cn-toast" }}
      {...props}
    />
  );
}

export { Toaster };
