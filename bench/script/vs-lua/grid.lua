-- A path search over a 64 x 64 map: a breadth-first flood from many starts, then the path walked
-- back from the far corner by its distances, as a level script routes a monster around walls.
local W, H = 64, 64
local grid = {}
for y = 0, H - 1 do
  for x = 0, W - 1 do
    grid[#grid + 1] = (x == 0 or y == 0 or x == W - 1 or y == H - 1 or ((x * 7 + y * 13) % 5 == 0 and x % 8 ~= 1)) and 1 or 0
  end
end
local dirs = { 1, -1, W, -W }
local dist = {}
for i = 1, W * H do dist[i] = -1 end
local function flood(start)
  for i = 1, W * H do dist[i] = -1 end
  local queue = { start }
  dist[start] = 0
  local head = 1
  while head <= #queue do
    local c = queue[head]
    head = head + 1
    local d = dist[c] + 1
    for k = 1, 4 do
      local n = c + dirs[k]
      if grid[n] == 0 and dist[n] < 0 then
        dist[n] = d
        queue[#queue + 1] = n
      end
    end
  end
  return #queue
end
-- Steps from (x, y) back to the start, each to a neighbour one nearer.
local function walkBack(x, y)
  local steps = 0
  local d = dist[y * W + x + 1]
  while d > 0 do
    if dist[y * W + x + 2] == d - 1 then x = x + 1
    elseif dist[y * W + x] == d - 1 then x = x - 1
    elseif dist[(y + 1) * W + x + 1] == d - 1 then y = y + 1
    else y = y - 1 end
    d = d - 1
    steps = steps + 1
  end
  return steps
end
local check = 0
for round = 0, 299 do
  local sx = 1 + (round * 17) % (W - 2)
  local sy = 1 + (round * 29) % (H - 2)
  local start = sy * W + sx + 1
  if grid[start] ~= 0 then start = W + 3 end
  local reached = flood(start)
  local far = 1
  for c = 1, W * H do if dist[c] > dist[far] then far = c end end
  local fx = (far - 1) % W
  check = (check * 31 + reached * 7 + walkBack(fx, (far - 1 - fx) // W)) % 1000003
end
print(check)
