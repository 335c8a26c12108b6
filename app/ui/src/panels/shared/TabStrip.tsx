import type { ReactNode } from "react";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { cn } from "@/lib/utils";

export type TabKey = "all" | number;

export interface TabSpec {
  key: TabKey;
  label: string;
  // Shown after the label on the same line (the Kesto V3's "(Not Connected)").
  suffix?: ReactNode;
  // A row of state icons centred below the label; nothing is drawn for an empty row.
  icons?: ReactNode[];
  // Lines of a tooltip below the tab; no tooltip when absent.
  tooltip?: string[];
  disabled?: boolean;
  className?: string;
}

interface TabStripProps {
  tabs: TabSpec[];
  selected: TabKey;
  onSelect: (key: TabKey) => void;
  // Spacing and overflow of the row, which differ between the panels.
  className?: string;
}

// The underlined tab row of the axis and transmitter cards. Each tab's 2px line overlaps the
// strip's 1px base line; the base line is an inset shadow so that a strip that scrolls sideways
// does not clip the overlap.
export function TabStrip({ tabs, selected, onSelect, className }: TabStripProps) {
  return (
    <div
      role="tablist"
      data-slot="tab-strip"
      className={cn("flex shadow-[inset_0_-1px_0_oklch(92.8%_0.006_264.531)]", className)}
    >
      {tabs.map((tab) => {
        const button = (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={tab.key === selected}
            disabled={tab.disabled}
            onClick={() => onSelect(tab.key)}
            className={cn(
              "flex shrink-0 flex-col items-center gap-1 border-b-2 px-3 py-2 text-sm font-medium whitespace-nowrap transition-colors disabled:cursor-not-allowed disabled:opacity-50",
              tab.key === selected
                ? "border-blue-500 text-blue-600"
                : "border-transparent text-gray-500 enabled:hover:border-gray-300 enabled:hover:text-gray-700",
              tab.className,
            )}
          >
            <span className="flex items-baseline gap-1">
              {tab.label}
              {tab.suffix}
            </span>
            {tab.icons && tab.icons.length > 0 && (
              <span data-slot="tab-icons" className="flex gap-0.5">
                {tab.icons}
              </span>
            )}
          </button>
        );
        if (!tab.tooltip) return button;
        return (
          <Tooltip key={tab.key}>
            <TooltipTrigger asChild>{button}</TooltipTrigger>
            <TooltipContent side="bottom" className="flex-col items-start gap-0">
              {tab.tooltip.map((line) => (
                <div key={line}>{line}</div>
              ))}
            </TooltipContent>
          </Tooltip>
        );
      })}
    </div>
  );
}
