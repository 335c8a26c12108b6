import { useRef, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { isChoice, MIXED, type ChoiceTable } from "@/lib/choices";
import { Spinner } from "@/components/Spinner";

// The list's type-ahead search forgets what was typed after this long without a key.
const TYPEAHEAD_RESET_MS = 1000;

interface ChoiceSelectProps<V extends string> {
  id: string;
  items: ChoiceTable<V>;
  value: string;
  // Disabled with the spinner beside it while a change travels.
  pending: boolean;
  // Disabled for a further reason of the caller's.
  held?: boolean;
  // Shown after the spinner, in the same row.
  after?: ReactNode;
  // Offer the "Mixed" entry (and show it in the trigger) while `value` is MIXED.
  mixed?: boolean;
  // Called for every choice of one of the table's values made in the list, also of the value
  // already shown.
  onPick: (value: V) => void;
  // The trigger's width, 13rem unless given.
  triggerClassName?: string;
}

const mixedLook = "text-yellow-600";

// A select in its row (the spinner and the caller's extra beside it) that reports every choice.
// The select library reports only changes of its value, and the value shown is the device's, so a
// second pick of the same value (to send it again) would be lost; the item already chosen
// therefore reports its own choice, by the same gestures as the library uses: mouse button
// released on it, a touch or pen tap, or Enter or Space.
export function ChoiceSelect<V extends string>({
  id,
  items,
  value,
  pending,
  held = false,
  after,
  mixed = false,
  onPick,
  triggerClassName = "w-52",
}: ChoiceSelectProps<V>) {
  const lastTypedAt = useRef(Number.NEGATIVE_INFINITY);
  const showMixed = mixed && value === MIXED;
  const shown: ReactNode = showMixed ? (
    <span className={mixedLook}>Mixed</span>
  ) : isChoice(items, value) ? (
    items[value]
  ) : (
    ""
  );
  const labels: ChoiceTable = items;
  // The list hands back a text; only the table's own values are choices of the setting.
  const pick = (picked: string) => {
    if (isChoice(items, picked)) onPick(picked);
  };

  // Space is a search character while the user is typing ahead, not a choice.
  const typingAhead = () => performance.now() - lastTypedAt.current < TYPEAHEAD_RESET_MS;
  const trackTypeahead = (event: KeyboardEvent) => {
    if (!event.ctrlKey && !event.altKey && !event.metaKey && event.key.length === 1) {
      lastTypedAt.current = performance.now();
    }
  };

  const item = (itemValue: string, label: ReactNode, className?: string) => (
    <ChosenAwareItem
      key={itemValue}
      value={itemValue}
      chosen={itemValue === value}
      className={className}
      typingAhead={typingAhead}
      onRepick={pick}
    >
      {label}
    </ChosenAwareItem>
  );

  return (
    <div className="flex items-center gap-2">
      <Select value={value} onValueChange={pick} disabled={pending || held}>
        <SelectTrigger id={id} className={triggerClassName}>
          <SelectValue>{shown}</SelectValue>
        </SelectTrigger>
        <SelectContent onKeyDown={trackTypeahead}>
          {showMixed && item(MIXED, "Mixed", mixedLook)}
          {Object.entries(labels).map(([key, label]) => item(key, label))}
        </SelectContent>
      </Select>
      {pending && <Spinner />}
      {after}
    </div>
  );
}

interface ChosenAwareItemProps {
  value: string;
  chosen: boolean;
  className?: string;
  children: ReactNode;
  typingAhead: () => boolean;
  onRepick: (value: string) => void;
}

// Our handlers run before the library's. A gesture that the library cancels (the release of the
// press that opened the list over the chosen item) is skipped here for the same reason.
function ChosenAwareItem({ value, chosen, className, children, typingAhead, onRepick }: ChosenAwareItemProps) {
  const pointerType = useRef("touch");
  const repick = () => {
    if (chosen) onRepick(value);
  };
  const notePointer = (event: PointerEvent) => {
    pointerType.current = event.pointerType;
  };
  return (
    <SelectItem
      value={value}
      className={className}
      onPointerDown={notePointer}
      onPointerMove={notePointer}
      onPointerUp={(event) => {
        if (!event.defaultPrevented && pointerType.current === "mouse") repick();
      }}
      onClick={(event) => {
        if (!event.defaultPrevented && pointerType.current !== "mouse") repick();
      }}
      onKeyDown={(event) => {
        if (event.defaultPrevented || event.target !== event.currentTarget) return;
        if (event.key === "Enter" || (event.key === " " && !typingAhead())) repick();
      }}
    >
      {children}
    </SelectItem>
  );
}
