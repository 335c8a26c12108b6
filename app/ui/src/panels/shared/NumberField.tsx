import { useState, type ChangeEvent, type KeyboardEvent, type ReactNode } from "react";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { MIXED, type Mixed } from "@/lib/choices";

interface NumberFieldProps {
  id: string;
  label: string;
  // The stored setting; "mixed" leaves the field empty with the placeholder "Mixed".
  value: number | Mixed;
  format: (value: number) => string;
  // Reads the field's text; a text that holds no number gives NaN, which travels as null.
  parse: (text: string) => number;
  // Called once per committed edit and once per arrow step.
  onSend: (value: number) => void;
  disabled?: boolean;
  step?: string;
  min?: string;
  max?: string;
  labelClassName?: string;
  inputClassName?: string;
  // Beside the input (the not-reported warning).
  adornment?: ReactNode;
  // Below the input row.
  hint?: ReactNode;
}

// A typed edit carries an input type ("insertText", "deleteContentBackward", "insertFromPaste",
// ...); a step of the arrows or the spin buttons arrives as a plain input event without one.
function isTypedEdit(event: Event): boolean {
  return "inputType" in event && typeof event.inputType === "string" && event.inputType !== "";
}

// A number input that shows the stored setting, keeps the user's text while it is being typed,
// and sends the number once when the edit is committed (Enter, leaving the field) and at each
// arrow step. Sending every keystroke would cut "44" into a 4 and then a 44.
export function NumberField({
  id,
  label,
  value,
  format,
  parse,
  onSend,
  disabled = false,
  step,
  min,
  max,
  labelClassName,
  inputClassName,
  adornment,
  hint,
}: NumberFieldProps) {
  // The text being typed, or null while the field shows the stored value.
  const [draft, setDraft] = useState<string | null>(null);
  const shown = draft ?? (value === MIXED ? "" : format(value));

  const commit = (text: string) => {
    setDraft(null);
    onSend(parse(text));
  };

  const onChange = (event: ChangeEvent<HTMLInputElement>) => {
    if (isTypedEdit(event.nativeEvent)) {
      setDraft(event.currentTarget.value);
    } else {
      commit(event.currentTarget.value);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && draft !== null) commit(event.currentTarget.value);
  };

  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id} className={labelClassName}>
        {label}
      </Label>
      <div className="flex items-center gap-2">
        <Input
          id={id}
          type="number"
          className={inputClassName}
          value={shown}
          placeholder={value === MIXED ? "Mixed" : undefined}
          step={step}
          min={min}
          max={max}
          disabled={disabled}
          onChange={onChange}
          onKeyDown={onKeyDown}
          onBlur={(event) => {
            if (draft !== null) commit(event.currentTarget.value);
          }}
        />
        {adornment}
      </div>
      {hint}
    </div>
  );
}

// The linear multiplier: five decimals shown, the input's number sent.
export const formatMultiplier = (value: number): string => value.toFixed(5);
export const parseDecimal = (text: string): number => (text.trim() === "" ? Number.NaN : Number(text));

// The Kesto V3 byte fields: the text read as an integer (12.7 gives 12, "-3" gives -3).
export const formatInteger = (value: number): string => String(value);
export const parseInteger = (text: string): number => Number.parseInt(text, 10);
