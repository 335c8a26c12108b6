import type { ReactNode } from "react";
import { toast } from "sonner";

// The page's two kinds of notification, shown in the one notification area (AppToaster, components/AppToaster.tsx).

// Default kind: a title and a description, no icon.
export function notify(title: string, description: ReactNode): string | number {
  return toast(title, { description });
}

// Error kind: the same with the error icon.
export function notifyError(title: string, description: ReactNode): string | number {
  return toast.error(title, { description });
}
