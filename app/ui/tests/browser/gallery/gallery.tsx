// Every basic component in its variants, for the browser test. Layout uses inline styles;
// the override classes given to components come from the gallery's own sheet.
import { StrictMode, useEffect, useState, type CSSProperties, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "./gallery.css";
import { AppToaster } from "@/components/AppToaster";
import { Button } from "@/components/ui/button";
import { Card, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Item, ItemActions, ItemContent, ItemTitle } from "@/components/ui/item";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@/components/ui/tooltip";
import { invoke, listen } from "@/lib/ipc";
import { notify, notifyError } from "@/lib/notify";

const row: CSSProperties = { display: "flex", gap: 8, alignItems: "center", flexWrap: "wrap" };
const section: CSSProperties = { display: "flex", flexDirection: "column", gap: 8, padding: 8 };

const VARIANTS = ["default", "outline", "secondary", "ghost", "destructive", "link"] as const;
const SIZES = ["default", "xs", "sm", "lg", "icon", "icon-xs", "icon-sm", "icon-lg"] as const;
const LONG_LIST = Array.from({ length: 40 }, (_, i) => `option${i}`);

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section style={section} aria-label={title}>
      {children}
    </section>
  );
}

function IpcProbe() {
  const [result, setResult] = useState("");
  const [event, setEvent] = useState("");
  useEffect(() => listen("device-message-received", (payload) => setEvent(JSON.stringify(payload))), []);
  const call = (cmd: string, args?: Record<string, unknown>) =>
    invoke(cmd, args).then(
      (value) => setResult(`ok:${JSON.stringify(value)}`),
      (error: unknown) => setResult(`error:${typeof error}:${String(error)}`),
    );
  return (
    <div style={row}>
      <Button id="ipc-ok" variant="outline" onClick={() => call("get_connected_port")}>
        Call ok
      </Button>
      <Button
        id="ipc-fail"
        variant="outline"
        onClick={() => call("kesto_v4_set_units_reported", { axis: 8, units: "mm" })}
      >
        Call fail
      </Button>
      <span id="ipc-result">{result}</span>
      <span id="ipc-event">{event}</span>
    </div>
  );
}

function Gallery() {
  const [count, setCount] = useState(0);
  const [cyrillic, setCyrillic] = useState(false);
  const [choice, setChoice] = useState("b");
  const burst = () => {
    for (let i = 1; i <= 4; i += 1) notify(`Title ${count + i}`, `Description ${count + i}`);
    setCount(count + 4);
  };

  return (
    <TooltipProvider>
      <AppToaster />
      <Section title="toasts">
        <div style={row}>
          <Button id="toast-burst" size="sm" onClick={burst}>
            Four notifications
          </Button>
          <Button id="toast-error" size="sm" variant="destructive" onClick={() => notifyError("Failed", "It broke")}>
            Error notification
          </Button>
          <Button id="show-cyrillic" size="sm" variant="secondary" onClick={() => setCyrillic(true)}>
            Cyrillic
          </Button>
          {cyrillic && <span id="cyrillic-text">Привет</span>}
        </div>
        <IpcProbe />
      </Section>
      <Section title="buttons">
        <div style={row}>
          {VARIANTS.map((variant) => (
            <Button key={variant} id={`btn-${variant}`} variant={variant}>
              {variant}
            </Button>
          ))}
        </div>
        <div style={row}>
          {SIZES.map((size) => (
            <Button key={size} id={`btn-size-${size}`} size={size} variant="outline">
              {size.startsWith("icon") ? "+" : size}
            </Button>
          ))}
          <Button id="btn-disabled" disabled>
            Disabled
          </Button>
          <Button id="btn-override" className="h-12 px-6">
            Override
          </Button>
          <Tooltip>
            <TooltipTrigger asChild>
              <Button id="tooltip-trigger" variant="outline">
                Hover me
              </Button>
            </TooltipTrigger>
            <TooltipContent>Tooltip text</TooltipContent>
          </Tooltip>
        </div>
      </Section>
      <Section title="cards">
        <div style={row}>
          <Card id="card-default" style={{ width: 180 }}>
            <CardHeader id="card-default-header">
              <CardTitle id="card-default-title">Select Device</CardTitle>
            </CardHeader>
          </Card>
          <Card id="card-sm" size="sm" style={{ width: 180 }}>
            <CardHeader id="card-sm-header">
              <CardTitle id="card-sm-title">Small card</CardTitle>
            </CardHeader>
          </Card>
          <Card id="card-override" className="p-4" style={{ width: 180 }}>
            Padded card
          </Card>
        </div>
      </Section>
      <Section title="items">
        <Item id="item-outline" variant="outline">
          <ItemContent id="item-content">
            <ItemTitle id="item-title">Kesto v4</ItemTitle>
            <div>@COM4:b9600 (fw: 2.10)</div>
          </ItemContent>
          <ItemContent id="item-content-second">second</ItemContent>
          <ItemActions id="item-actions">
            <Button size="sm">Connect</Button>
          </ItemActions>
        </Item>
        <Item id="item-muted" variant="muted" size="xs">
          <ItemContent id="item-xs-content">
            <ItemTitle>Muted</ItemTitle>
          </ItemContent>
        </Item>
      </Section>
      <Section title="fields">
        <div style={row}>
          <Label id="label" htmlFor="input">
            Multiplier
          </Label>
          <Input id="input" placeholder="1.0" style={{ width: 120 }} />
          <Input id="input-disabled" disabled defaultValue="off" style={{ width: 120 }} />
          <Input id="input-invalid" aria-invalid defaultValue="7" style={{ width: 120 }} />
        </div>
        <div style={row}>
          <Select value={choice} onValueChange={setChoice}>
            <SelectTrigger id="select-short">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value="a">Alpha</SelectItem>
              <SelectItem value="b">Bravo</SelectItem>
              <SelectItem value="c">Charlie</SelectItem>
            </SelectContent>
          </Select>
          <Select>
            <SelectTrigger id="select-placeholder" size="sm">
              <SelectValue placeholder="Pick one" />
            </SelectTrigger>
            <SelectContent position="popper">
              <SelectItem value="x">X-ray</SelectItem>
              <SelectItem value="y">Yankee</SelectItem>
            </SelectContent>
          </Select>
          <Select defaultValue="option0">
            <SelectTrigger id="select-long">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {LONG_LIST.map((value) => (
                <SelectItem key={value} value={value}>
                  {value}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      </Section>
    </TooltipProvider>
  );
}

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Gallery />
    </StrictMode>,
  );
}
