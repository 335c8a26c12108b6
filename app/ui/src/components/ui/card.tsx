import { createContext, useContext, type ComponentProps } from "react";
import { cn } from "@/lib/utils";

type CardSize = "default" | "sm";

// The size reaches the header and title by context so that a caller's class on them still wins
// (a variant selector on the card would outrank it).
const CardSizeContext = createContext<CardSize>("default");

function Card({ className, size = "default", ...props }: ComponentProps<"div"> & { size?: CardSize }) {
  return (
    <CardSizeContext.Provider value={size}>
      <div
        data-slot="card"
        data-size={size}
        className={cn(
          "flex flex-col overflow-hidden rounded-xl bg-card text-sm text-card-foreground ring-1 ring-foreground/10",
          size === "sm" ? "gap-3 py-3" : "gap-4 py-4",
          className,
        )}
        {...props}
      />
    </CardSizeContext.Provider>
  );
}

function CardHeader({ className, ...props }: ComponentProps<"div">) {
  const size = useContext(CardSizeContext);
  return (
    <div
      data-slot="card-header"
      className={cn("grid auto-rows-min items-start gap-1 rounded-t-xl", size === "sm" ? "px-3" : "px-4", className)}
      {...props}
    />
  );
}

function CardTitle({ className, ...props }: ComponentProps<"div">) {
  const size = useContext(CardSizeContext);
  return (
    <div
      data-slot="card-title"
      className={cn(size === "sm" ? "text-sm" : "text-base", "leading-snug font-medium", className)}
      {...props}
    />
  );
}

export { Card, CardHeader, CardTitle, type CardSize };
