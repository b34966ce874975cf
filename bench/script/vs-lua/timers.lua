-- Timers: closures scheduled with delays on a queue ordered by time (a binary heap), each firing
-- and scheduling the next, as a level script's effects, patrols and spawns wait on one another.
local heap = {}
local now = 0
local seq = 0
local function after(delay, f)
  local t = { at = now + delay, seq = seq, f = f }
  seq = seq + 1
  local i = #heap + 1
  heap[i] = t
  while i > 1 do
    local p = i // 2
    local q = heap[p]
    if q.at < t.at or (q.at == t.at and q.seq < t.seq) then break end
    heap[i] = q
    i = p
  end
  heap[i] = t
end
local function popFirst()
  local top = heap[1]
  local last = heap[#heap]
  heap[#heap] = nil
  local n = #heap
  if n > 0 then
    local i = 1
    while true do
      local c = i * 2
      if c > n then break end
      local h = heap[c]
      if c + 1 <= n then
        local r = heap[c + 1]
        if r.at < h.at or (r.at == h.at and r.seq < h.seq) then
          c = c + 1
          h = r
        end
      end
      if last.at < h.at or (last.at == h.at and last.seq < h.seq) then break end
      heap[i] = h
      i = c
    end
    heap[i] = last
  end
  return top
end
local check = 0
local fired = 0
local function blink(id, left)
  after(1 + (id * 7 + left) % 9, function()
    fired = fired + 1
    check = (check * 31 + id * 3 + left) % 1000003
    if left > 0 then blink(id, left - 1) end
  end)
end
for id = 0, 499 do blink(id, 200) end
while #heap > 0 do
  local t = popFirst()
  now = t.at
  t.f()
end
print(check * 10 + fired % 10)
