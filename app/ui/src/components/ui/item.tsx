import { Slot } from "@radix-ui/react-slot";
import { cva, type VariantProps } from "class-variance-authority";
import { createContext, useContext, type ComponentProps } from "react";
import { cn } from "@/lib/utils";

const itemVariants = cva(
  "flex w-full flex-wrap items-center rounded-lg border text-sm transition-colors duration-100 outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50",
  {
    variants: {
      variant: {
        default: "border-transparent",
        outline: "border-border",
        muted: "border-transparent bg-muted/50",
      },
      // The registry's style gives its default and small items the same padding.
      size: {
        default: "gap-2.5 px-3 py-2.5",
        sm: "gap-2.5 px-3 py-2.5",
        xs: "gap-2 px-2.5 py-2",
      },
    },
    defaultVariants: {
      variant: "default",
      size: "default",
    },
  },
);

type ItemSize = NonNullable<VariantProps<typeof itemVariants>["size"]>;

// As with cards, the size reaches the parts by context so a caller's class on a part wins.
const ItemSizeContext = createContext<ItemSize>("default");

function Item({
  className,
  variant = "default",
  size = "default",
  asChild = false,
  ...props
}: ComponentProps<"div"> & VariantProps<typeof itemVariants> & { asChild?: boolean }) {
  const itemSize = size ?? "default";
  const Comp = asChild ? Slot : "div";
  return (
    <ItemSizeContext.Provider value={itemSize}>
      <Comp
        data-slot="item"
        data-variant={variant}
        data-size={itemSize}
        className={cn(itemVariants({ variant, size: itemSize }), className)}
        {...props}
      />
    </ItemSizeContext.Provider>
  );
}

// Takes the free width; a second content column right after it keeps its natural width.
function ItemContent({ className, ...props }: ComponentProps<"div">) {
  const size = useContext(ItemSizeContext);
  return (
    <div
      data-slot="item-content"
      className={cn(
        "flex flex-1 flex-col [&+[data-slot=item-content]]:flex-none",
        size === "xs" ? "gap-0" : "gap-1",
        className,
      )}
      {...props}
    />
  );
}

function ItemTitle({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="item-title"
      className={cn(
        "flex w-fit max-w-full items-center gap-2 overflow-hidden text-sm leading-snug font-medium whitespace-nowrap",
        className,
      )}
      {...props}
    />
  );
}

function ItemActions({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="item-actions" className={cn("flex items-center gap-2", className)} {...props} />;
}

export { Item, ItemActions, ItemContent, ItemTitle, itemVariants };
