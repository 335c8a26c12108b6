import type { ReactNode } from "react";
import { Card, CardHeader, CardTitle } from "@/components/ui/card";
import { cn } from "@/lib/utils";

// A panel's card with its semibold heading (a second-level heading, as the panel's other cards
// have); the header's margin adds to the card's gap, and the card's padding is the header's.
export function SettingsCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card className="p-4">
      <CardHeader className="mb-4 px-0">
        <CardTitle role="heading" aria-level={2} className="text-sm font-semibold">
          {title}
        </CardTitle>
      </CardHeader>
      {children}
    </Card>
  );
}

// One column, two equal columns from a window width of 48rem.
export function SettingsGrid({ className, children }: { className?: string; children: ReactNode }) {
  return <div className={cn("grid grid-cols-1 gap-4 md:grid-cols-2", className)}>{children}</div>;
}

// The card of the per-axis or per-transmitter settings: every part but the last has 1rem below it.
export function TargetsCard({ children }: { children: ReactNode }) {
  return <Card className="p-4 [&>*:not(:last-child)]:mb-4">{children}</Card>;
}

// The note above the combined view, with "Mixed" set as the controls show it.
export function AllTargetsNote({ lead, tail }: { lead: string; tail: string }) {
  return (
    <p className="text-sm text-gray-600">
      {lead}
      <em className="text-yellow-600">Mixed</em>
      {tail}
    </p>
  );
}

// The three blocks of a panel, 1rem apart.
export function PanelColumn({ children }: { children: ReactNode }) {
  return <div className="flex flex-col gap-4">{children}</div>;
}
