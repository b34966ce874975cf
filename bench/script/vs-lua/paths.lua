-- Path costs over a 64 x 64 map (Dijkstra): a binary heap of records ordered by a comparator
-- function, the heap an object whose push and pop close over it, as a level script finds the way
-- of its monsters to the hero.
local function makeHeap(less)
  local h = { items = {} }
  h.push = function(x)
    local a = h.items
    local i = #a
    a[i + 1] = x
    while i > 0 do
      local p = (i - 1) >> 1
      if not less(x, a[p + 1]) then break end
      a[i + 1] = a[p + 1]
      i = p
    end
    a[i + 1] = x
  end
  h.pop = function()
    local a = h.items
    local top = a[1]
    local last = a[#a]
    a[#a] = nil
    local n = #a
    if n > 0 then
      local i = 0
      while true do
        local c = i * 2 + 1
        if c >= n then break end
        if c + 1 < n and less(a[c + 2], a[c + 1]) then c = c + 1 end
        if not less(a[c + 1], last) then break end
        a[i + 1] = a[c + 1]
        i = c
      end
      a[i + 1] = last
    end
    return top
  end
  h.size = function() return #h.items end
  return h
end
local W = 64
local check = 0
for round = 0, 11 do
  local heap = makeHeap(function(a, b) return a.cost < b.cost end)
  local best = {}
  for i = 1, W * W do best[i] = -1 end
  heap.push({ cost = 0, at = round * 37 })
  while heap.size() > 0 do
    local n = heap.pop()
    if best[n.at + 1] < 0 then
      best[n.at + 1] = n.cost
      local x = n.at % W
      local y = (n.at - x) // W
      if x > 0 then heap.push({ cost = n.cost + 1 + (n.at * 7) % 5, at = n.at - 1 }) end
      if x < W - 1 then heap.push({ cost = n.cost + 1 + (n.at * 3) % 5, at = n.at + 1 }) end
      if y > 0 then heap.push({ cost = n.cost + 2, at = n.at - W }) end
      if y < W - 1 then heap.push({ cost = n.cost + 1 + n.at % 3, at = n.at + W }) end
    end
  end
  local s = 0
  for _, c in ipairs(best) do s = s + c end
  check = (check * 7 + s) % 1000003
end
print(check)
