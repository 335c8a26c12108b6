import { useEffect } from "react";
import { AppToaster } from "@/components/AppToaster";
import { MainView } from "@/views/MainView";
import { prefetchPanels } from "@/views/modelPanels";

// The page's root: the notification area and the page's screens. Once the first screen is drawn
// (the frame after the first commit), the model panels are fetched in the background.
export default function App() {
  useEffect(() => {
    const frame = requestAnimationFrame(() => setTimeout(() => void prefetchPanels(), 0));
    return () => cancelAnimationFrame(frame);
  }, []);
  return (
    <>
      <AppToaster />
      <MainView />
    </>
  );
}
