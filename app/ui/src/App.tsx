import { AppToaster } from "@/components/ui/toaster";
import { TooltipProvider } from "@/components/ui/tooltip";
import { MainView } from "@/views/MainView";

// The page's root: one tooltip provider (tooltips open at once) around the notification area and
// the page's screens.
export default function App() {
  return (
    <TooltipProvider>
      <AppToaster />
      <MainView />
    </TooltipProvider>
  );
}
