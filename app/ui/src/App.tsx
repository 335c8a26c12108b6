import { AppToaster } from "@/components/ui/toaster";
import { TooltipProvider } from "@/components/ui/tooltip";

// The page's root: one tooltip provider (tooltips open at once) around the notification area and
// the page's screens.
export default function App() {
  return (
    <TooltipProvider>
      <AppToaster />
    </TooltipProvider>
  );
}
