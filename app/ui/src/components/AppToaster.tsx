import { Toaster } from "@/components/ui/sonner";

// Where the page's notifications show (lib/notify.ts); App renders it once, beside the screens.
export function AppToaster() {
  return <Toaster />;
}
