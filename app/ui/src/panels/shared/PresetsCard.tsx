import { Card } from "@/components/ui/card";
import { cn } from "@/lib/utils";
import type { Preset } from "./presets";

// Usage at the top of a panel: <PresetsCard presets={KESTO_V4_PRESETS} /> (each panel states its model's list).
export function PresetsCard({ presets }: { presets: readonly Preset[] }) {
  return (
    <Card className="p-4">
      <h2 className="font-mono font-semibold">Presets</h2>
      <div className="flex flex-wrap justify-center gap-4">
        {presets.map((preset) => (
          // Not a button: a click anywhere runs the preset; it takes no focus and no key.
          <Card
            key={preset.name}
            size="sm"
            className={cn(
              "w-72 cursor-pointer border px-4",
              preset.style === "destructive" && "border-destructive bg-destructive/25",
            )}
            onClick={() => void preset.apply()}
          >
            <h3 className="font-semibold">{preset.name}</h3>
            {typeof preset.description === "string" ? <p>{preset.description}</p> : preset.description}
          </Card>
        ))}
      </div>
    </Card>
  );
}
