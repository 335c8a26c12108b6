import { LoaderIcon } from "lucide-react";
import { cn } from "@/lib/utils";

// The grey spinner of a control or an item whose work is under way; it turns once a second.
export function Spinner({ className, label = "Pending" }: { className?: string; label?: string }) {
  return (
    <LoaderIcon
      role="status"
      aria-label={label}
      className={cn("size-4 shrink-0 animate-spin text-gray-500", className)}
    />
  );
}
